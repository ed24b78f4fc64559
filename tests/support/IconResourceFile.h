#pragma once
// A resource file as the icon database reads it: the given resources in a file named "Icons" of type
// "rsrc".

#include "PrcFile.h"

#include <string>
#include <vector>

inline bool WriteIconResourceFile(const std::vector<CPrcResource>& resources, const std::string& path)
{
    CPrcFile file(nullptr, false);
    PdbHeader header;
    header.SetName("Icons");
    header.SetType("rsrc");
    header.SetCreator("test");
    file.SetHeader(header);
    file.GetResources() = resources;
    return file.WriteFile(path);
}
