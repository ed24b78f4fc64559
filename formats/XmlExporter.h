#pragma once
// The writer of the native outline file (".otl"): an XML document whose root element is
// "tarvik-outline", version "4.1", holding one outline whole: its head (identity, categories, item
// defaults, display settings, views, colours, roll-ups, filters, synchronisation state) and its items as
// a tree of nested elements rebuilt from their levels. Each model class writes its own element; the
// exporter strings them together in the file's order.

#include <string>

class CFile;
class COutline;
class CXmlWriter;

class CXmlExporter {
public:
    // With useSystemEncoding the file is written in the process's ANSI code page under its XML encoding
    // name (UTF-8 output for a code page the name table lacks); without it, the bytes are declared as
    // "Windows-1252".
    CXmlExporter(COutline* outline, bool useSystemEncoding);
    virtual ~CXmlExporter();
    CXmlExporter(const CXmlExporter&) = delete;
    CXmlExporter& operator=(const CXmlExporter&) = delete;

    // Writes the whole file to an open file, from the declaration to the end of the root element. An
    // empty dtdPath or stylesheet leaves its line out; category becomes the head's category attribute.
    // Write failures throw CFileException.
    void Write(CFile& file, const std::string& dtdPath, const std::string& stylesheet, const std::string& category);
    // Writes the file at path through a temporary file renamed over it, so a failed write leaves the old
    // file as it was. False (with the reason in *error) when the file cannot be created or written.
    bool WriteFile(const std::string& path, const std::string& dtdPath, const std::string& stylesheet,
                   const std::string& category, std::string* error = nullptr);

    const std::string& GetEncodingName() const { return encodingName; }

private:
    void WriteHead(CXmlWriter& writer, const std::string& category);
    void WriteItemDefaults(CXmlWriter& writer);
    void WriteDisplay(CXmlWriter& writer);
    void WriteRollup(CXmlWriter& writer);
    void WriteFilters(CXmlWriter& writer);
    void WriteSyncInfo(CXmlWriter& writer);
    void WriteItems(CXmlWriter& writer);

    COutline* outline;
    std::string encodingName;
    bool dropPartialCharacters = false;
};

// The numbering attribute of the display element: the eight level styles' names joined, level 1 first,
// with trailing unnumbered levels ("-.") removed; empty when no level is numbered.
std::string FormatNumberingStyles(const unsigned char (&styles)[8]);
