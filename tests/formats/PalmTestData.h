#pragma once
// What the tests of the Palm formats share: the bytes of a database, a block or a record.

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
