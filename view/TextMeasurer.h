#pragma once
// How the grid measures text. The layout, the hit test, the caret and the painter never ask a font
// directly but this interface, so that they run without a display: the view measures with the outline
// font, tests with a fixed-width measurer.

#include <string_view>
#include <vector>

class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // The height of one line of text.
    virtual int LineHeight() const = 0;
    // The average character width of the font.
    virtual int AverageCharWidth() const = 0;
    // One entry per byte of text: the width from the start of the text to the end of the character that
    // holds the byte. Characters never split, so every byte of a multi-byte character gets the same entry.
    // The widths add up (no kerning): the width of a piece of the text is the difference of two extents.
    virtual void MeasureExtents(std::string_view text, std::vector<int>& extents) const = 0;
    virtual int TextWidth(std::string_view text) const = 0;
};

// Every character (a multi-byte character counts once) is charWidth pixels wide.
class CFixedWidthMeasurer : public ITextMeasurer {
public:
    CFixedWidthMeasurer(int charWidth, int lineHeight) : charWidth(charWidth), lineHeight(lineHeight) {}
    int LineHeight() const override { return lineHeight; }
    int AverageCharWidth() const override { return charWidth; }
    void MeasureExtents(std::string_view text, std::vector<int>& extents) const override;
    int TextWidth(std::string_view text) const override;

private:
    int charWidth;
    int lineHeight;
};
