#include "OutlineFileIo.h"

#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "XmlNode.h"

OutlineReadResult ReadOutlineFromFile(const std::string& path, COutline& outline, std::string& errorText)
{
    // Read as the program opens a file: parsed where it was read, with no second copy of the bytes.
    CXmlSource source;
    if (!source.ReadFile(path, &errorText))
        return OutlineReadResult::notOpened;
    if (!LoadOutlineSource(outline, source, path, &errorText))
        return OutlineReadResult::failed;
    return OutlineReadResult::ok;
}


void WriteOutlineFile(COutline& outline, CFile& file)
{
    SaveOutline(outline, file);
}
