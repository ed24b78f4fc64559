/*
 * Loads, saves and exports outlines and peeks at a file's category. The load functions all end in
 * one LoadOutline, which picks the XML importer or the older archive reader by the first four
 * bytes and then refreshes the linked ids. Saving brings the outline into order, normalises it and
 * hands it to the XML exporter; SaveOutlineFile wraps that in an atomic file that must be
 * committed. Loading and saving to a path report failure through a bool and an optional error
 * text, whereas SaveOutline lets exceptions through.
 */
#include "OutlineFile.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "FormatsStringIds.h"
#include "LegacyOutline.h"
#include "Outline.h"
#include "OutlineState.h"
#include "StringTable.h"
#include "XmlExporter.h"
#include "XmlDeclaration.h"
#include "XmlImporter.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <fstream>

namespace {

using namespace FormatsStringId;

// The first four bytes as the older format's version word (little-endian).
std::uint32_t FirstWord(std::string_view bytes)
{
    // The caller must supply at least four bytes. The bytes 07 00 00 00 give 7, while "<?xm" gives
    // 0x6D783F3C, far above the 255 that separates the formats.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

void SetError(std::string* errorText, const std::string& path, const std::string& reason)
{
    // Callers may pass no error string. An empty path leaves just the reason, without a blank
    // first line.
    if (errorText)
        *errorText = path.empty() ? reason : path + "\r\n" + reason;
}

// Up to limit bytes from the start of the file; false when it cannot be opened.
bool ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(limit);
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    // A file shorter than limit is not an error; the buffer shrinks to what was really read, so
    // callers must check the size.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

bool LoadOutline(COutline& outline, std::string_view bytes, CXmlSource* source, const std::string& path,
                 std::string* errorText);

}  // namespace

bool LoadOutlineFile(COutline& outline, const std::string& path, std::string* errorText)
{
    // An XML file is parsed where it was read, without a copy.
    CXmlSource source;
    std::string reason;
    if (!source.ReadFile(path, &reason)) {
        SetError(errorText, path, reason);
        return false;
    }
    return LoadOutlineSource(outline, source, path, errorText);
}

bool LoadOutlineSource(COutline& outline, CXmlSource& source, const std::string& path, std::string* errorText)
{
    return LoadOutline(outline, source.GetBytes(), &source, path, errorText);
}

bool LoadOutlineBytes(COutline& outline, std::string_view bytes, const std::string& path, std::string* errorText)
{
    return LoadOutline(outline, bytes, nullptr, path, errorText);
}

namespace {

// A non-null source lets the XML importer parse the buffer in place; with null it gets the bytes
// instead. The archive branch uses bytes in both cases.
bool LoadOutline(COutline& outline, std::string_view bytes, CXmlSource* source, const std::string& path,
                 std::string* errorText)
{
    if (bytes.size() < 4) {
        SetError(errorText, path, LoadString(kIdsFileTooShort));
        return false;
    }
    const std::uint32_t format = FirstWord(bytes);
    if (format > 255) {
        // The XML reader normalises the outline itself and hands it over only after a complete read.
        CXMLImporter importer(&outline);
        const int result = source ? importer.ImportSource(*source, path, nullptr) : importer.ImportBytes(bytes, path, nullptr);
        if (result != CXMLImporter::kImported) {
            // Taken over as it stands, without SetError, because the importer was given the path
            // itself.
            if (errorText)
                *errorText = importer.GetErrorText();
            return false;
        }
    } else {
        // The archive is read into a scratch outline, so an exception halfway through leaves the
        // caller's outline untouched.
        COutline scratch;
        CopyOutlineSettings(scratch, outline);
        scratch.ResetContent();
        try {
            CArchive ar(bytes);
            // Steps over the version word, already held in format, so that the body reader starts
            // right behind it.
            ar.ReadDWord();
            ReadLegacyOutlineBody(scratch, ar, format);
        } catch (const CArchiveException& e) {
            // The version is not checked up front here: a number above the known one only changes
            // the message once reading has failed.
            if (format > kLegacyOutlineVersion)
                SetError(errorText, path, FormatStringId(kIdsArchiveTooNew, static_cast<unsigned>(format)));
            else
                SetError(errorText, path, FormatStringId(kIdsArchiveDamaged, e.what()));
            return false;
        }
        // Normalising comes before the swap, so the caller's outline never holds the raw content
        // of the file.
        scratch.ValidateAfterLoad(format);
        SwapOutlines(outline, scratch);
    }
    // Reached after a successful load of either format; the failure paths return earlier and leave
    // the linked ids alone.
    outline.GetLinkedItemIds(outline.linkedIds);
    return true;
}

}  // namespace

void SaveOutline(COutline& outline, CFile& file)
{
    // Items are kept in position order almost always; the sort is only paid for when they are not.
    const auto byPosition = [](const COutlineItem* a, const COutlineItem* b) { return a->GetPosition() < b->GetPosition(); };
    // The sort check below compares positions, so these must be up to date first.
    outline.items.CatchUpPositions();
    if (!std::is_sorted(outline.items.begin(), outline.items.end(), byPosition))
        outline.items.StableSort(byPosition);
    outline.DetectLinkChanges();
    outline.ValidateAfterLoad(kLegacyOutlineVersion);
    // Each item's position, mask and date in one pass rather than as the writer reads them.
    outline.items.CatchUpPositions();
    CXmlExporter exporter(&outline, true);
    exporter.Write(file, std::string(), std::string(), outline.outlineCategory);
    // Cleared last, so a write that throws leaves the mark set.
    outline.convertedFromLegacy = false;
}

bool SaveOutlineFile(COutline& outline, const std::string& path, std::string* errorText)
{
    try {
        CAtomicFile file(path);
        // SaveOutline clears the mark once writing succeeds, but the save only counts after
        // Commit. The old value is kept so that a failed commit can put it back.
        const bool converted = outline.convertedFromLegacy;
        SaveOutline(outline, file);
        try {
            file.Commit();
        } catch (...) {
            outline.convertedFromLegacy = converted;
            // Passed on to the outer handler, which turns it into the error text and a false
            // result.
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        if (errorText)
            *errorText = e.what();
        return false;
    }
}

bool ExportOutlineXmlFile(COutline& outline, const std::string& path, const std::string& dtdPath,
                          const std::string& stylesheet, const std::string& category, std::string* errorText)
{
    // Exporting is not read-only: normalising works on the caller's outline itself, not on a copy.
    outline.ValidateAfterLoad(kLegacyOutlineVersion);
    // Each item's position, mask and date in one pass rather than as the writer reads them.
    outline.items.CatchUpPositions();
    CXmlExporter exporter(&outline, true);
    return exporter.WriteFile(path, dtdPath, stylesheet, category, errorText);
}

std::string ReadOutlineFileCategory(const std::string& path, int* categoryIndex)
{
    try {
        // The XML head comes first; an older file's header is small.
        constexpr std::size_t kXmlLook = 4 + 1000;
        constexpr std::size_t kLegacyLook = 16 * 1024 * 1024;
        std::string bytes;
        // Only the first 1004 bytes are examined for XML. A category attribute that is not
        // complete within them gives an empty name.
        if (!ReadFileStart(path, kXmlLook, bytes) || bytes.size() < 4)
            return {};
        const std::uint32_t format = FirstWord(bytes);
        if (format > 255) {
            std::string text = bytes.substr(4);
            unsigned codePage = CP_UTF8;
            const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
            if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
                // After the two-byte mark the length is rounded down to whole 16-bit units: a
                // 7-byte file leaves 5 bytes, of which 4 are used.
                text = bytes.substr(2, (bytes.size() - 2) & ~std::size_t{1});
                // A mark starting with FF means little-endian UTF-16, code page 1200; one starting
                // with FE means big-endian, 1201.
                codePage = b0 == 0xFF ? 1200 : 1201;
            } else {
                // The encoding of the declaration, which the first bytes hold, read as the parser reads it.
                std::string_view head = bytes;
                if (head.substr(0, 3) == "\xEF\xBB\xBF")
                    head.remove_prefix(3);
                const unsigned declared = CodePageFromEncodingName(DeclaredXmlEncoding(head));
                // An encoding that is missing, unknown or not convertible leaves the assumption of
                // UTF-8 in place.
                if (declared != 0 && IconvCodePageName(declared))
                    codePage = declared;
            }
            // Must precede the search: in UTF-16 a zero byte stands between the letters of the
            // key, and it would never match.
            if (codePage != CP_UTF8)
                text = ConvertCodePage(text, codePage, CP_UTF8);
            const std::string key = "category=\"";
            const std::size_t start = text.find(key);
            if (start == std::string::npos)
                return {};
            // The next plain quote ends the value, since a quote inside a double-quoted XML
            // attribute has to be escaped. Escapes are resolved only after the value is cut out.
            const std::size_t end = text.find('"', start + key.size());
            if (end == std::string::npos)
                return {};
            std::string category = ConvertCodePage(std::string_view(text).substr(start + key.size(), end - start - key.size()),
                                                   CP_UTF8, GetAnsiCodePage());
            UnescapeXml(category);
            if (categoryIndex)
                *categoryIndex = -1;
            return category;
        }
        // Starts again from the beginning of the file with a far larger limit, because the first
        // read holds just 1004 bytes.
        if (!ReadFileStart(path, kLegacyLook, bytes))
            return {};
        COutline header;
        CArchive ar(bytes);
        ar.ReadDWord();
        ReadLegacyOutlineHeader(header, ar, format);
        // Set only after the header was read completely; an exception before this point leaves the
        // caller's index unchanged.
        if (categoryIndex)
            *categoryIndex = static_cast<int>(header.categoryIndex);
        return header.outlineCategory;
    } catch (...) {
        return {};
    }
}
