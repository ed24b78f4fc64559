#pragma once
// The reader of the native outline file, which also dispatches the outline and mind-map XML files of
// other programs to their readers. It parses the whole file, picks the reader by the root element, and
// reads into a scratch outline that starts with the target's settings; the target takes the result over
// only when the read succeeded, so a failed import leaves the outline as it was.

#include "OutlineItemSet.h"

#include <cstdint>
#include <string>
#include <string_view>

class COutline;
class CXmlDocument;
class CXmlNode;
class CXmlSource;

namespace pugi {
class xml_node;
}

class CXMLImporter {
public:
    // Results of an import.
    enum Result : int {
        kImported = 0,     // a native file or a foreign dialect was read into the outline
        kParseError = 1,   // the file could not be read or is not well-formed XML; see the error text
        kNoDocument = 2,   // no parser document could be made (kept for callers; the parser never fails so)
        kUnknownRoot = 4,  // well-formed XML of no known (or no supported) kind; the outline is untouched
        kException = 5,    // the file's structure stopped the reader; see the error text
    };

    explicit CXMLImporter(COutline* outline);
    virtual ~CXMLImporter();
    CXMLImporter(const CXMLImporter&) = delete;
    CXMLImporter& operator=(const CXMLImporter&) = delete;

    // Reads the file at path. *isNative (may be null) becomes true only when the root was the native one.
    int ImportFile(const std::string& path, bool* isNative);
    // The same over the file's bytes; fileName names the file in error texts.
    int ImportBytes(std::string_view bytes, const std::string& fileName, bool* isNative);
    // The same over a file already read, which is parsed in place and is empty afterwards.
    int ImportSource(CXmlSource& source, const std::string& fileName, bool* isNative);

    // After kParseError or kException: the file, the reason, "Line #n" and the source line.
    const std::string& GetErrorText() const { return errorText; }
    // The 1-based line of a parse error; 0 when unknown.
    int GetErrorLine() const { return errorLine; }
    // The root's version attribute of the last native file read.
    const std::string& GetVersion() const { return version; }

private:
    int Import(std::string_view bytes, CXmlSource* source, const std::string& fileName, bool* isNative);
    int Dispatch(const CXmlDocument& document, COutline& target, bool* isNative);

    void ReadNativeRoot(COutline& o, const CXmlDocument& document);
    void ReadHead(COutline& o, const CXmlNode& head);
    void ReadCategories(COutline& o, const CXmlNode& categories);
    void ReadItemDefaults(COutline& o, const CXmlNode& defaults);
    void ReadDisplay(COutline& o, const CXmlNode& display);
    void ReadLegacyColumns(COutline& o, const CXmlNode& columns);
    void ReadCustomLabels(COutline& o, const CXmlNode& labels);
    void ReadItemTextColor(COutline& o, const CXmlNode& colors);
    void ReadCategoryIcons(COutline& o, const CXmlNode& icons);
    void ReadFilters(COutline& o, const CXmlNode& filters);
    void ReadSyncInfo(COutline& o, const CXmlNode& syncInfo);
    void ReadRollup(COutline& o, const CXmlNode& rollup);
    void ReadItems(COutline& o, const pugi::xml_node& items);

    void SetParseError(std::string_view bytes, const std::string& fileName, int line, const std::string& reason);

    COutline* outline;
    std::string errorText;
    int errorLine = 0;
    std::string version;
    // Held from the display element until the items are in.
    std::int32_t zoomItemId = 0;
    std::uint32_t currentItemId = 0xFFFFFFFFu;
    std::int32_t cursorPosition = -1;
    COutlineItemSet deletedItemIds;
    // Bytes of the file being read: no count in it can ask for more items than this could hold.
    std::size_t inputSize = 0;
};
