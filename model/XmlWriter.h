#pragma once
// Streaming XML writer with which every model class writes itself: one element per line, one tab of
// indentation per open element, CR LF line ends, escaped text and attribute values, fixed number,
// colour and date forms. Output is in the ANSI code page unless UTF-8 output is turned on.

#include "File.h"
#include "OleDate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CXmlWriter {
public:
    CXmlWriter(CFile* file, bool dropPartialCharacters);
    virtual ~CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;

    void EnableUtf8();
    // Collects output and hands it to the file in pieces of at least this many bytes, rather than one
    // piece per call; Flush (or the destructor) hands over the rest. 0, the start, writes every call.
    void SetBufferSize(std::size_t bytes);
    void Flush();
    bool IsUtf8() const { return utf8; }
    void WriteRaw(std::string_view s);
    void WriteLine(std::string_view s);
    void WriteXmlDeclaration();

    // Names are views so that a literal's length is known where it is written, not counted per call.
    void StartElement(std::string_view name);
    void CloseStartTag(bool empty, bool textFollows);
    void EndElement();
    void OpenElement(std::string_view name, bool textFollows = false);
    void OpenElementWithAttribute(std::string_view name, std::string_view attrName, std::string_view value, bool textFollows = false);
    void OpenElementWithAttributes(std::string_view name, std::string_view attrName1, std::string_view value1,
                                   std::string_view attrName2, std::string_view value2, bool textFollows = false);
    int GetDepth() const { return static_cast<int>(elements.size()); }

    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteAttributeString(std::string_view name, const std::string& value) { WriteAttribute(name, value); }
    void WriteIntAttribute(std::string_view name, std::int32_t value);
    void WriteUIntAttribute(std::string_view name, std::uint32_t value);
    void WriteDoubleAttribute(std::string_view name, double value);
    void WriteBoolAttribute(std::string_view name, bool value);
    void WriteHexAttribute(std::string_view name, std::uint32_t value, int digits);
    void WriteDateAttribute(std::string_view name, const COleDateTime& date, bool withSeconds);

    void WriteTextElement(std::string_view name, std::string_view text, bool skipEmpty);
    void WriteIntElement(const char* name, std::int32_t value);
    void WriteUIntElement(const char* name, std::uint32_t value);
    void WriteBoolElement(const char* name, bool value);
    void WriteHexElement(const char* name, const void* bytes, std::size_t count);
    void WriteDateElement(const char* name, const COleDateTime& date, bool skipZero);
    void WriteTimeElement(const char* name, const COleDateTime& date);

    void WriteText(std::string_view text);
    void WriteDateText(const COleDateTime& date);

    void Indent();
    void EscapeText(std::string& text) const;
    static bool EndsOnCharacterBoundary(std::string_view text);
    void WriteUtf8(std::string_view s);

private:
    void Emit();
    void WritePending();
    void ConvertFrom(std::size_t start);
    // Room for n more bytes at the end of the pending output; the pointer is valid until the next call.
    char* Room(std::size_t n);
    void Grow(std::size_t n);
    void Advance(const char* end) { used = static_cast<std::size_t>(end - buffer.get()); }
    std::string_view Pending(std::size_t from) const { return {buffer.get() + from, used - from}; }
    // Writes ' name="' with room for valueRoom more bytes after it; returns where the value goes.
    char* StartAttribute(std::string_view name, std::size_t valueRoom);
    // Ends an attribute whose value, needing no escaping, was written up to end.
    void EndPlainAttribute(char* end);
    void Append(std::string_view s);
    void AppendEscaped(std::string_view text, bool inAttribute);
    void CutPartialCharacter(std::size_t start);
    void AppendIndent(std::size_t depth);
    void AppendAttribute(std::string_view name, std::string_view plainValue);
    // "05 Jan 2007 09:30" (with ":15" seconds when asked) of a date the fixed form covers, written at out;
    // returns its length, or 0 for a date left to the general formatter.
    static constexpr std::size_t kFixedDateLength = 20;
    static std::size_t FormatFixedDate(const COleDateTime& date, bool withSeconds, char* out);

    CFile* file;
    std::vector<std::string> elements;
    bool textInline = false;
    bool dropPartialCharacters;
    bool utf8 = false;
    // Output not yet handed to the file: the first used bytes of buffer. A raw buffer rather than a
    // string, so that each piece is written in place with one check for room instead of one per append.
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    std::size_t capacity = 0;
    std::size_t bufferSize = 0;
};

// The XML encoding name of an ANSI code page ("Windows-1252", "UTF-8", ...), and whether escaped text in
// it should drop a trailing partial character.
std::string GetXmlEncodingName(unsigned codePage, bool* dropPartialCharacters);
// Undoes the writer's escaping in place ("&#x0a;" becomes CR LF; "&amp;" last).
void UnescapeXml(std::string& text);
