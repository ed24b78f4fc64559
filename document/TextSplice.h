#pragma once
// One edit of an item's text: the bytes removed at offset gave way to inserted bytes. The document names it
// to its views while it broadcasts the edit; the layout of a view wraps the text again around it.

#include <cstddef>
#include <string_view>

struct CTextSplice {
    std::size_t offset = 0;
    std::string_view removed;  // the bytes taken out at offset
    std::size_t inserted = 0;  // how many bytes were put in at offset
};
