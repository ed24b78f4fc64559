#pragma once
// What the tests of the Palm formats share: the bytes of a database, a block or a record, and the time the
// items of their outlines are made at.

#include "OleDate.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline const COleDateTime kNow(2024, 5, 17, 10, 30, 0);
