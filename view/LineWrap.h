#pragma once
// The line-wrapping engine of the outline layout. It breaks one text (an item's text or a note, in the
// program's 8-bit encoding, CR LF or a lone CR ending a paragraph) into lines no wider than an extent in
// pixels, measured through a text measurer. A line breaks after the last blank or '-' that fits (never
// before its first character; one blank is swallowed, a '-' stays on the line), else hard after the last
// character that fits, and holds at least one character; an empty paragraph, and the end of a text that
// ends in a line break, give an empty line. A line's breaks depend only on where it starts and the text from
// there on, so the layout can wrap a whole text from offset 0 or, after an edit, again from the start of
// any of its lines. The text is measured a piece at a time as the wrap reads on: wrapping a few lines of a
// long text measures those lines only.

#include <cstddef>
#include <string_view>
#include <vector>

class ITextMeasurer;

// The wrap extent of text starting at left: the room the " Outline" column (right edge width) leaves
// it. Lines never reach past the column, where they would be cut off; where there is no room at all (very
// deep levels in a narrow column) every line holds one character.
int WrapExtent(int width, int left);

// One line of a wrapped text, in byte offsets into the text.
struct WrappedLine {
    std::size_t start = 0;
    std::size_t shown = 0;  // bytes shown from start; a swallowed blank is not among them
    int width = 0;          // pixel width of the shown bytes; 0 for an empty line
    std::size_t next = 0;   // where the next line starts; CLineWrapper::kNoLine after the last line
};

class CLineWrapper {
public:
    static constexpr std::size_t kNoLine = std::string_view::npos;

    // Wraps text at extent pixels, measuring chunk bytes at a time into the two buffers, which the caller
    // keeps between wraps (they are cleared, not shrunk). Measurer, text and buffers outlive the wrapper.
    CLineWrapper(const ITextMeasurer& measurer, std::string_view text, int extent, std::size_t chunk,
                 std::vector<int>& extents, std::vector<int>& piece);

    // The line that starts at start, which must be where a line starts (0, or the next of a line).
    WrappedLine LineAt(std::size_t start);

private:
    // How many bytes from start, in the paragraph ending at segEnd, have their whole extent within the
    // wrap extent; the window then holds them and the byte after them.
    std::size_t Fit(std::size_t start, std::size_t segEnd);
    // The width of the bytes from start (held by the window) through offset.
    int Width(std::size_t start, std::size_t offset) const;
    int Base(std::size_t start) const;
    void Extend(std::size_t start, std::size_t segEnd);

    const ITextMeasurer& measurer;
    std::string_view text;
    int extent;
    std::size_t chunk;
    // Entry i is the width of the bytes from `from` through from + i, measured as the wrap reads on. The
    // widths add up (no kerning), so the width of a line is the difference of two entries wherever the
    // stretch begins; what lies behind the line being wrapped is let go, so the entries stay few.
    std::vector<int>& extents;
    std::vector<int>& piece;
    std::size_t from = 0;
};
