#include "OutlineFileIo.h"

#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"

OutlineReadResult ReadOutlineFromFile(const std::string& path, COutline& outline, std::string& errorText)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes, &errorText))
        return OutlineReadResult::notOpened;
    if (!LoadOutlineBytes(outline, bytes, path, &errorText))
        return OutlineReadResult::failed;
    return OutlineReadResult::ok;
}


void WriteOutlineFile(COutline& outline, CFile& file)
{
    SaveOutline(outline, file);
}
