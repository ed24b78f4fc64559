#pragma once
// Links inside plain item texts and notes: anything that starts with a known prefix ("http://", "mailto:",
// "file:/" ...) and runs over link characters. The grid keeps one list per laid-out row and paints and
// hit-tests the links itself; opening a link goes through the desktop's URL handler with the target as
// one argument, never through a shell.

#include <string>
#include <string_view>
#include <vector>

// One link found in a text.
struct CHyperLinkPosition {
    int charIndex = 0;   // index of the first character, counted in characters
    int byteOffset = 0;  // offset of the first byte
    int byteLength = 0;  // bytes of the link
    std::string text;    // the link's bytes: the target

    bool operator==(const CHyperLinkPosition&) const = default;
};

// True for the bytes that continue a link: 0x80 and above, and every printable ASCII character except the
// blank, the double quote, '<', '>', '{' and '}'.
bool IsLinkChar(unsigned char c);

class CHyperLinkLocations : public std::vector<CHyperLinkPosition> {
public:
    CHyperLinkLocations() = default;
    CHyperLinkLocations(const CHyperLinkLocations&) = default;
    CHyperLinkLocations& operator=(const CHyperLinkLocations&) = default;
    CHyperLinkLocations(CHyperLinkLocations&&) noexcept = default;
    CHyperLinkLocations& operator=(CHyperLinkLocations&&) noexcept = default;
    virtual ~CHyperLinkLocations() = default;

    // Replaces the list by the links that start between the two character indexes (inclusive); a link's
    // end may lie beyond the last index. A negative first index finds nothing.
    void ScanLinks(std::string_view text, int firstChar, int lastChar);
    // The whole text.
    void ScanLinks(std::string_view text);
    // The list of text before an edit follows it: the bytes removed at offset gave way to inserted bytes,
    // and text is the result. Only the links around the change are looked for again.
    void FollowEdit(std::string_view text, std::size_t offset, std::string_view removed, std::size_t inserted);

    // The first link whose bytes hold the offset; -1 when none.
    int FindByByteOffset(int offset) const;
    // The first link with charIndex <= index < charIndex + byteLength; -1 when none.
    int FindByCharIndex(int index) const;
    // Some link's byte range, ends included, touches a..b.
    bool IntersectsByteRange(int a, int b) const;

    // Opens the link at index through the desktop (LinkOpener.cpp). False when nothing was opened: an
    // index out of range, a program the user chose not to run, or a failure (reported to the user).
    bool OpenLink(int index) const;

private:
    // Appends the links that start in the bytes [pos, end) and not beyond character lastChar, pos being a
    // character boundary of index charIndex.
    void Scan(std::string_view text, std::size_t pos, std::size_t end, int charIndex, int lastChar);
};
