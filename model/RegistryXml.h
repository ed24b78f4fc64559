#pragma once
// The XML form of a registry key, used for the registry store's own file (registry.xml, the whole of
// HKEY_CURRENT_USER) and for the portable settings file "Tarvik-Settings.xml" (the program's key).
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <tarvik-settings version="1">
//       <key name="...">  ...subkeys, then values...  </key>
//       <value name="..." type="4"><data>...</data></value>
//   </tarvik-settings>
//
// Data: type 1 the text (no data element when empty), 3 two lower-case hex digits per byte (none for no
// bytes), 4 the unsigned decimal number, 7 the bytes as for type 3 (readers that know only types 1, 3
// and 4 skip it). Files are written through a temporary file and a rename; a failed write leaves the
// old file as it was and is reported.

#include "RegistryStore.h"

#include <string>

class CFile;
class CXmlNode;
class CXmlWriter;

// Writes the content of key (subkeys first, then values) and ends the element the caller opened.
void ExportRegistryKey(HKEY key, CXmlWriter& writer);
// Creates the subkeys and sets the values that node's "key" and "value" children describe.
void ImportRegistryKey(HKEY key, const CXmlNode& node);
// Deletes every subkey (with its subtree) and every value of key.
void WipeRegistryKey(HKEY key);

// The whole document for key, UTF-8.
void WriteSettingsXml(HKEY key, CFile& file);

// Writes key to path. False (with a reason) when the file could not be written; the old file then stays.
bool SaveSettingsToXml(HKEY key, const std::string& path, std::string* error = nullptr);
// Empties key, then fills it from path. False (key left empty, reason given) when the file is missing or
// not well-formed.
bool LoadSettingsFromXml(HKEY key, const std::string& path, std::string* error = nullptr);

// LoadSettingsFromXml for a file the caller writes back later. A missing file is empty settings (true). A
// file that is there but cannot be read is moved aside (MoveFileAside: "<path>.damaged"...), so that the
// next save cannot destroy it, and gives false with the reason; when it cannot even be moved, mustNotWrite
// is set: the caller must then leave path alone.
bool LoadSettingsKeepingDamaged(HKEY key, const std::string& path, std::string* error = nullptr,
                                bool* mustNotWrite = nullptr);

// The registry store's own file, guarded by a lock on "<path>.lock" against other instances.
// Loading fills HKEY_CURRENT_USER of the current store by LoadSettingsKeepingDamaged. Saving creates the
// folder (0700) when needed.
bool LoadRegistryStore(const std::string& path, std::string* error, bool* mustNotWrite);
bool LoadRegistryStore(const std::string& path, std::string* error = nullptr);
bool SaveRegistryStore(const std::string& path, std::string* error = nullptr);
