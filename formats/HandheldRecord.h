#pragma once
// One item of an outline as a record of the handheld outline database: a fixed part of 56 big-endian
// bytes (mask, id, dates, position, links, level, percent, priority, type, custom value) followed by four
// zero-terminated Windows-1252 strings: contact, keywords, text and note, the last two with single line
// feeds as line breaks. The item's category travels in the record's attribute byte, not in the record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class COutlineItem;

class CHandheldRecord {
public:
    static constexpr std::size_t fixedSize = 56;
    // The fixed part and four empty strings.
    static constexpr std::size_t minSize = fixedSize + 4;
    // Records the database reader refuses; an encoded record always stays below.
    static constexpr std::size_t sizeLimit = 66000;

    // The record of an item standing at `position` in its outline's item list. A record that would reach
    // the size limit has its note, then its text, keywords and contact cut (on character boundaries).
    static std::vector<std::uint8_t> Encode(const COutlineItem& item, std::uint32_t position);
    // The attribute byte of an item's record: its category slot in the low four bits.
    static std::uint8_t GetAttribute(const COutlineItem& item);
    // The position field of a record; false when the record is too short to hold it.
    static bool GetPosition(const std::uint8_t* data, std::size_t size, std::uint32_t& position);

    // Takes a record's fields; false when the fixed part or one of the four strings does not end within
    // the record (nothing past size is read).
    bool Parse(const std::uint8_t* data, std::size_t size);
    // Fills an item that the outline has just created with its defaults, in the order the setters must
    // run (the type after the percentage, the dates after the type, the mask last).
    void ApplyTo(COutlineItem& item, std::uint8_t attribute) const;

    std::uint32_t modifiedMask = 0;
    std::uint32_t id = 0;
    std::uint16_t createdDate = 0;
    std::uint16_t createdTime = 0;
    std::uint16_t startDate = 0;
    std::uint16_t dueDate = 0;
    std::uint16_t completedDate = 0;
    std::uint32_t position = 0;
    std::uint32_t posHint = 0;
    std::uint32_t link = 0xFFFFFFFFu;
    std::uint8_t level = 0;
    std::uint8_t percentComplete = 0;
    std::uint8_t priority = 0;
    std::uint8_t typeAndFlags = 0;  // bits 0-1 the type, bit 7 parent of next actions
    std::int32_t custom1 = 0;
    // As stored: Windows-1252, line feeds only.
    std::string contact;
    std::string keywords;
    std::string text;
    std::string note;
};

// Line breaks between the handheld (single line feeds) and the desktop (carriage return, line feed).
std::string HandheldLineBreaksToDesktop(const std::string& text);
std::string DesktopLineBreaksToHandheld(const std::string& text);
