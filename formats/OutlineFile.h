#pragma once
// Outline files as the document opens and saves them. Loading looks at the first four bytes: a value
// above 255 is the native XML file (or another XML outline dialect), anything else the version of the
// older binary archive file. Saving always writes the native XML file. A failed load leaves the outline
// as it was; a failed save leaves the old file as it was.

#include <string>
#include <string_view>

class CFile;
class COutline;
class CXmlSource;

// Reads the file at path into the outline, replacing its content, then normalises it and records its
// linked items. False with the reason in *errorText (the file, the reason and, for XML, the line).
bool LoadOutlineFile(COutline& outline, const std::string& path, std::string* errorText = nullptr);
// The same over a file already read (CXmlSource::ReadFile), which is parsed where it was read.
bool LoadOutlineSource(COutline& outline, CXmlSource& source, const std::string& path, std::string* errorText = nullptr);
// The same over the file's bytes; path names the file in error texts.
bool LoadOutlineBytes(COutline& outline, std::string_view bytes, const std::string& path,
                      std::string* errorText = nullptr);

// Saves the outline as the native XML file in the ANSI code page, without DOCTYPE and stylesheet and with
// its own category: sorts the items by position, notes changed links, normalises, writes, and clears the
// converted-from-an-older-file mark. False with the reason in *errorText when the file cannot be written.
bool SaveOutlineFile(COutline& outline, const std::string& path, std::string* errorText = nullptr);
// The same onto an open file; write failures throw CFileException (the mark then stays set).
void SaveOutline(COutline& outline, CFile& file);

// Writes the native XML file with the given DOCTYPE reference, stylesheet and category, after normalising
// the outline; unlike a save it neither sorts, nor notes changed links, nor clears the converted mark.
bool ExportOutlineXmlFile(COutline& outline, const std::string& path, const std::string& dtdPath,
                          const std::string& stylesheet, const std::string& category, std::string* errorText = nullptr);

// The outline category of a file without loading it: for an XML file the head's category text (and
// *categoryIndex := -1); for an older archive file an empty name and its category index. A file that
// cannot be read gives an empty name and leaves *categoryIndex alone. Never throws.
std::string ReadOutlineFileCategory(const std::string& path, int* categoryIndex);
