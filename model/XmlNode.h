#pragma once
// A cursor over one node of a parsed XML document (pugixml underneath). Every XML reader of the system
// walks its document through CXmlNode, reading attributes and text into ANSI-code-page strings, integers,
// colours and dates with defaults. The node keeps its document alive.

#include "OleDate.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
}

// Raised by attribute getters on a null or non-element node (the parser's error exception).
class CXmlNodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where and why a parse failed: the file, the 1-based line and the reason.
struct CXmlParseError {
    std::string file;
    int line = 0;
    std::string reason;
    std::string Describe() const;  // "file(line): reason", the line part left out when unknown
};

struct CXmlParseBuffer;

// A file's bytes read for a document to parse. The file is read straight into memory of its own and
// parsed there in place, so that it is held once and copied never.
class CXmlSource {
public:
    CXmlSource();
    ~CXmlSource();
    CXmlSource(const CXmlSource&) = delete;
    CXmlSource& operator=(const CXmlSource&) = delete;

    // False with the reason in *error when the file cannot be read.
    bool ReadFile(const std::string& path, std::string* error = nullptr);
    // The bytes as read (again as read after a failed in-place parse).
    std::string_view GetBytes() const;

private:
    friend class CXmlDocument;
    std::string path;
    std::string bytes;                        // a small file
    std::shared_ptr<CXmlParseBuffer> buffer;  // a large one
    std::size_t size = 0;
};

// A parsed document. Load* return false and fill the error when the bytes are not well-formed XML.
// A declared encoding other than UTF-8/UTF-16 is converted to UTF-8 before parsing; no DTD, external
// entity or network access is ever processed.
class CXmlDocument {
public:
    CXmlDocument();
    bool LoadFile(const std::string& path, CXmlParseError* error = nullptr);
    bool LoadBytes(std::string_view bytes, CXmlParseError* error = nullptr, const std::string& fileName = {});
    // The same over a source, in place where it can be: the document then holds the source's memory, and
    // the source is empty afterwards unless the parse failed.
    bool LoadSource(CXmlSource& source, CXmlParseError* error = nullptr, const std::string& fileName = {});
    // Whether LoadFile would load the file, without keeping its tree: the check of a file just written.
    // The text and the tree take memory kept from one check to the next, which the system may take back
    // meanwhile; the first call hands pugixml the process's memory functions for that, so only the
    // program itself calls it, never a library that may be unloaded.
    static bool CheckFile(const std::string& path, CXmlParseError* error = nullptr);
    bool IsLoaded() const;
    const std::shared_ptr<pugi::xml_document>& GetImpl() const { return doc; }

private:
    bool Load(std::string_view bytes, const std::shared_ptr<CXmlParseBuffer>& inPlace, CXmlParseError* error,
              const std::string& fileName);

    std::shared_ptr<pugi::xml_document> doc;
    bool loaded = false;
};

class CXmlNode {
public:
    CXmlNode();
    CXmlNode(const CXmlNode&);
    CXmlNode& operator=(const CXmlNode&);
    CXmlNode(CXmlNode&&) noexcept;             // the source becomes a null node
    CXmlNode& operator=(CXmlNode&&) noexcept;  // the source becomes a null node
    ~CXmlNode();

    // The document element of a loaded document (null when none).
    static CXmlNode Root(const CXmlDocument& document);

    bool IsValid() const;
    CXmlNode GetFirstChild() const;
    bool MoveToNextSibling();
    CXmlNode SelectNode(std::string_view path) const;
    bool SelectFromDocument(const CXmlDocument& document, std::string_view path);
    std::string GetName() const;
    std::string GetText() const;
    bool IsElement() const;

    std::string GetAttribute(const char* name) const;
    bool HasAttribute(const char* name) const;
    bool AttributeEquals(const char* name, std::string_view text) const;
    std::int32_t GetAttributeInt(const char* name, std::int32_t defaultValue) const;
    std::uint32_t GetAttributeULong(const char* name, std::uint32_t defaultValue) const;
    std::uint32_t GetAttributeColor(const char* name, std::uint32_t defaultValue) const;
    double GetAttributeDouble(const char* name, double defaultValue) const;
    COleDateTime GetAttributeDate(const char* name, const COleDateTime& defaultValue) const;
    COleDateTime GetAttributeDateOnly(const char* name) const;

    std::int32_t GetTextInt() const;
    COleDateTime GetTextPalmTime() const;

    // Byte offset of the node in the parsed (UTF-8) buffer, for error reports; -1 when unknown.
    std::ptrdiff_t GetOffset() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

COleDateTime ParseXmlDate(std::string_view text, const COleDateTime& defaultValue);

// The number rules of the attribute getters, for readers that walk the parsed nodes themselves: strtoul
// and atol as on a platform with 32-bit longs (blanks and a sign allowed; unsigned saturates at
// 0xFFFFFFFF, signed clamps to the 32-bit range).
std::uint32_t XmlParseUnsigned32(std::string_view text, int base);
std::int32_t XmlParseSigned32(std::string_view text);

struct XmlEnumEntry {
    const char* name;
    std::int32_t value;
};

// The value-name tables.
extern const XmlEnumEntry g_xmlDefaultType[];
extern const XmlEnumEntry g_xmlDefaultCategory[];
extern const XmlEnumEntry g_xmlDefaultPriority[];
extern const XmlEnumEntry g_xmlDefaultKeywords[];
extern const XmlEnumEntry g_xmlDefaultStartDate[];
extern const XmlEnumEntry g_xmlDefaultDueDate[];
extern const XmlEnumEntry g_xmlNumberingStyle[];
extern const XmlEnumEntry g_xmlColumnKind[];
extern const XmlEnumEntry g_xmlColorBy[];
extern const XmlEnumEntry g_xmlFilterStatus[];
extern const XmlEnumEntry g_xmlFilterTaskType[];
extern const XmlEnumEntry g_xmlFilterPriority[];
extern const XmlEnumEntry g_xmlFilterLink[];
extern const XmlEnumEntry g_xmlKeywordComparison[];
extern const XmlEnumEntry g_xmlDateComparison[];
extern const XmlEnumEntry g_xmlItemType[];
extern const XmlEnumEntry g_xmlLinkKind[];
extern const XmlEnumEntry g_xmlSortField[];
extern const XmlEnumEntry g_xmlNextActionOrder[];
extern const XmlEnumEntry g_xmlRollupOperation[];
extern const XmlEnumEntry g_xmlRollupInclude[];
extern const XmlEnumEntry g_xmlCsvColumnName[];  // ends with a row of empty name and value -1

std::string XmlEnumToName(const XmlEnumEntry* table, std::int32_t value);
// The same name without a copy: "" when the value is not in the table.
std::string_view XmlEnumName(const XmlEnumEntry* table, std::int32_t value);
std::int32_t XmlNameToEnum(const XmlEnumEntry* table, std::string_view name, std::int32_t defaultValue);
