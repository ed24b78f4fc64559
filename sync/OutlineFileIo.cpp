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

std::string FormatOutlineFile(COutline& outline)
{
    CMemFile file;
    SaveOutline(outline, file);
    return file.TakeData();
}
