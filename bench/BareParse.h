#pragma once
// The baseline the file benchmarks share: pugixml alone over a file read as the project's loader reads
// it (heap below 2 MB, else fresh memory of its own in huge pages), parsed in place with the loader's
// options, so both sides meet the same memory.

#include "XmlNode.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

// The parse options of the project's loader.
constexpr unsigned kLoaderParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// False when the file cannot be read or is not well-formed. The source holds the parsed bytes while the
// document is in use.
inline bool BareParseFile(const std::string& path, CXmlSource& source, pugi::xml_document& doc)
{
    if (!source.ReadFile(path))
        return false;
    const std::string_view bytes = source.GetBytes();
    return static_cast<bool>(doc.load_buffer_inplace(const_cast<char*>(bytes.data()), bytes.size(),
                                                     kLoaderParseOptions, pugi::encoding_utf8));
}
