/*
 * Reads, builds and edits Windows shell link files as byte strings, without the shell.
 * LocateStrings checks the header and finds where the string part begins, and ReadStringFields
 * measures the strings there; ParseShellLink and SetShortcutDescription both rest on these two, in
 * that order. Reading takes the target from the LinkInfo block, while an edit splices a new name
 * string into the old bytes. Errors travel as HRESULT values, and the functions that write a file
 * also report them through a message handler shared by the whole program under a mutex.
 */
#include "ShellLink.h"

#include "CodePage.h"
#include "File.h"
#include "StringTable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t headerSize = 0x4C;
constexpr std::uint8_t linkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

enum LinkFlags : std::uint32_t {
    hasLinkTargetIdList = 0x1,
    hasLinkInfo = 0x2,
    hasName = 0x4,
    hasRelativePath = 0x8,
    hasWorkingDir = 0x10,
    hasArguments = 0x20,
    hasIconLocation = 0x40,
    isUnicode = 0x80,
};

enum LinkInfoFlags : std::uint32_t {
    volumeIdAndLocalBasePath = 0x1,
    commonNetworkRelativeLinkAndPathSuffix = 0x2,
};

// Code page of the 8-bit strings in link files, which the Windows shell wrote in its ANSI code page.
constexpr unsigned linkCodePage = CP_WINDOWS_1252;

// A static inside a function is built on first use, so a call made while other static objects are
// still being set up finds it ready. Handler works the same way.
std::mutex& HandlerMutex()
{
    static std::mutex m;
    return m;
}

ShellLinkMessageHandler& Handler()
{
    static ShellLinkMessageHandler handler;
    return handler;
}

template <class... Args>
void ShowMessage(const char* format, Args... args)
{
    ShellLinkMessageHandler handler;
    {
        // The handler is copied under the lock and called after it is released. A handler that
        // itself calls SetShellLinkMessageHandler would otherwise wait for a mutex its own thread
        // holds.
        std::lock_guard<std::mutex> lock(HandlerMutex());
        handler = Handler();
    }
    if (handler)
        handler(FormatString(format, args...));
}

// Reads little-endian fields inside [0, size) of a byte view; every read is checked.
class CBoundedReader {
public:
    // Keeps a view and no copy, so the bytes have to outlive the reader.
    explicit CBoundedReader(std::string_view bytes) : bytes(bytes) {}

    // Subtracting instead of adding offset and count avoids overflow with huge offsets from the
    // file. With 10 bytes, offset 8 and count 4 compare 4 with 2 and fail; the first test keeps
    // the subtraction from going below zero.
    bool Has(std::size_t offset, std::size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }

    std::optional<std::uint16_t> Word(std::size_t offset) const
    {
        if (!Has(offset, 2))
            return std::nullopt;
        // Byte gives an unsigned 32-bit number, so neither a byte of 0x80 or more nor the shift
        // brings in a sign.
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }

    std::optional<std::uint32_t> DWord(std::size_t offset) const
    {
        if (!Has(offset, 4))
            return std::nullopt;
        return static_cast<std::uint32_t>(Byte(offset) | Byte(offset + 1) << 8 | Byte(offset + 2) << 16) |
               static_cast<std::uint32_t>(Byte(offset + 3)) << 24;
    }

    // A NUL-terminated 8-bit string at offset, which must end before the end of the view.
    std::optional<std::string> AnsiZ(std::size_t offset) const
    {
        if (offset >= bytes.size())
            return std::nullopt;
        // A string without its NUL inside the view is refused, not cut off at the end.
        const std::size_t end = bytes.find('\0', offset);
        if (end == std::string_view::npos)
            return std::nullopt;
        return ConvertCodePage(bytes.substr(offset, end - offset), linkCodePage, GetAnsiCodePage());
    }

    // A NUL-terminated UTF-16 string at offset.
    std::optional<std::string> WideZ(std::size_t offset) const
    {
        std::u16string text;
        for (std::size_t pos = offset;; pos += 2) {
            // Read in byte pairs through Word, so the string may start at an odd offset. Running
            // out of bytes before the NUL ends the loop with no result.
            const auto unit = Word(pos);
            if (!unit)
                return std::nullopt;
            if (*unit == 0)
                break;
            text.push_back(static_cast<char16_t>(*unit));
        }
        return WideToAnsi(text);
    }

    std::string_view View() const { return bytes; }

private:
    std::uint32_t Byte(std::size_t offset) const { return static_cast<unsigned char>(bytes[offset]); }
    std::string_view bytes;
};

// The target path from a LinkInfo block; the network form comes first, as the shell gives it when asked
// for the UNC form.
std::optional<std::string> TargetFromLinkInfo(std::string_view info)
{
    const CBoundedReader r(info);
    // The offsets stored in the block count from its own start, so info has to begin exactly at
    // the block.
    const auto headerLength = r.DWord(4);
    const auto flags = r.DWord(8);
    const auto localOffset = r.DWord(16);
    const auto networkOffset = r.DWord(20);
    const auto suffixOffset = r.DWord(24);
    if (!headerLength || !flags || !localOffset || !networkOffset || !suffixOffset || *headerLength < 0x1C ||
        *headerLength > info.size())
        return std::nullopt;
    // A header of 0x1C bytes ends after the 8-bit suffix offset. From 0x24 on it has two more
    // fields, at 28 and 32, with the offsets of the UTF-16 base path and suffix.
    const bool wide = *headerLength >= 0x24;
    std::optional<std::string> suffix;
    if (wide) {
        if (const auto off = r.DWord(32); off && *off != 0)
            suffix = r.WideZ(*off);
    }
    // The 8-bit form serves when there is no UTF-16 one or it cannot be read. The suffix may be
    // empty but has to be present, since both target forms end with it.
    if (!suffix)
        suffix = r.AnsiZ(*suffixOffset);
    if (!suffix)
        return std::nullopt;

    if ((*flags & commonNetworkRelativeLinkAndPathSuffix) != 0 && *networkOffset != 0) {
        // substr throws for a start beyond the end, so the offset is cut to the size. The view is
        // then empty, and the first DWord read from it gives nothing.
        const std::string_view netBlock = info.substr(std::min<std::size_t>(*networkOffset, info.size()));
        const CBoundedReader n(netBlock);
        const auto blockSize = n.DWord(0);
        const auto netNameOffset = n.DWord(8);
        if (blockSize && netNameOffset && *blockSize >= 0x14 && *blockSize <= netBlock.size()) {
            const CBoundedReader block(netBlock.substr(0, *blockSize));
            std::optional<std::string> netName;
            // The five fixed fields take 0x14 bytes, so a name that starts later leaves room for
            // the offset of a UTF-16 name at 20.
            if (*netNameOffset > 0x14) {
                if (const auto off = block.DWord(20); off && *off != 0)
                    netName = block.WideZ(*off);
            }
            if (!netName)
                netName = block.AnsiZ(*netNameOffset);
            if (netName) {
                std::string path = *netName;
                // A share name usually ends without a backslash: "\\server\share" and "docs\a.txt"
                // need one between them. With an empty suffix the share itself is the target.
                if (!suffix->empty() && (path.empty() || path.back() != '\\'))
                    path.push_back('\\');
                return path + *suffix;
            }
        }
    }
    // Also reached when the network form is announced but its name cannot be read. Base path and
    // suffix are joined as they are, so a separator has to be part of one of them.
    if ((*flags & volumeIdAndLocalBasePath) != 0 && *localOffset != 0) {
        std::optional<std::string> base;
        if (wide) {
            if (const auto off = r.DWord(28); off && *off != 0)
                base = r.WideZ(*off);
        }
        if (!base)
            base = r.AnsiZ(*localOffset);
        if (base)
            return *base + *suffix;
    }
    return std::nullopt;
}

// Position and length in bytes of each string of the StringData part.
struct StringField {
    std::size_t offset = 0;  // of the character count
    std::size_t length = 0;  // count and characters
};

// Walks the header, the item id list and the link info; the offset where the strings begin.
HRESULT LocateStrings(std::string_view bytes, std::uint32_t& flags, std::size_t& stringsOffset, std::string_view& linkInfo)
{
    const CBoundedReader r(bytes);
    const auto size = r.DWord(0);
    const auto linkFlags = r.DWord(20);
    // The order matters: Has confirms the full header before memcmp reads 16 bytes at offset 4.
    if (!size || *size != headerSize || !linkFlags || !r.Has(0, headerSize) || std::memcmp(bytes.data() + 4, linkClsid, 16) != 0)
        return SHELLLINK_E_BAD_FORMAT;
    flags = *linkFlags;
    std::size_t pos = headerSize;
    if ((flags & hasLinkTargetIdList) != 0) {
        const auto idListSize = r.Word(pos);
        if (!idListSize || !r.Has(pos + 2, *idListSize))
            return SHELLLINK_E_BAD_FORMAT;
        // The list's size does not count its own two bytes: a size of 16 moves pos from 76 to 94.
        // The LinkInfo size below does include its own field.
        pos += 2 + *idListSize;
    }
    linkInfo = {};
    if ((flags & hasLinkInfo) != 0) {
        const auto infoSize = r.DWord(pos);
        if (!infoSize || *infoSize < 0x1C || !r.Has(pos, *infoSize))
            return SHELLLINK_E_BAD_FORMAT;
        // A view into bytes, valid as long as the caller keeps them unchanged.
        linkInfo = bytes.substr(pos, *infoSize);
        pos += *infoSize;
    }
    stringsOffset = pos;
    return S_OK;
}

// The five optional strings in their fixed order; false when one runs past the end.
bool ReadStringFields(std::string_view bytes, std::uint32_t flags, std::size_t pos, StringField (&fields)[5])
{
    const CBoundedReader r(bytes);
    // The strings carry no tag, so this order and the flags are all that tells them apart. A wrong
    // flag would shift the strings after it.
    static constexpr std::uint32_t order[5] = {hasName, hasRelativePath, hasWorkingDir, hasArguments, hasIconLocation};
    const std::size_t unit = (flags & isUnicode) != 0 ? 2 : 1;
    for (int i = 0; i < 5; ++i) {
        // Set before the flag test, so that an absent string still has its position;
        // SetShortcutDescription inserts a first description there.
        fields[i] = StringField{pos, 0};
        if ((flags & order[i]) == 0)
            continue;
        const auto count = r.Word(pos);
        if (!count || !r.Has(pos + 2, *count * unit))
            return false;
        // The count is in characters and no NUL follows: five UTF-16 characters take 2 + 5 * 2 =
        // 12 bytes.
        fields[i].length = 2 + *count * unit;
        pos += fields[i].length;
    }
    return true;
}

std::string DecodeString(std::string_view bytes, const StringField& field, bool unicode)
{
    // Covers an absent string and keeps the subtraction below from wrapping around. Other fields
    // must come from ReadStringFields, which has checked them against the same bytes.
    if (field.length < 2)
        return {};
    const std::string_view chars = bytes.substr(field.offset + 2, field.length - 2);
    if (!unicode)
        return ConvertCodePage(chars, linkCodePage, GetAnsiCodePage());
    std::u16string text;
    text.reserve(chars.size() / 2);
    for (std::size_t i = 0; i + 1 < chars.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(chars[i]) | static_cast<unsigned char>(chars[i + 1]) << 8));
    return WideToAnsi(text);
}

// Low byte first, the order CBoundedReader reads; the shifts make it independent of the machine's
// byte order.
void PutWord(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutDWord(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes that have to be there already, either reserved earlier or part of a
// checked header.
void PutDWordAt(std::string& out, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutWide(std::string& out, const std::u16string& text)
{
    for (char16_t c : text)
        PutWord(out, static_cast<std::uint16_t>(c));
}

// A counted string of the StringData part; false when it is too long for its 16-bit count.
bool EncodeString(std::string_view text, bool unicode, std::string& out)
{
    if (unicode) {
        const std::u16string wide = AnsiToWide(text);
        // The count is in UTF-16 units, so a character outside the basic plane uses two of the
        // 65535. The test comes before the first PutWord, so a refused string adds nothing to out.
        if (wide.size() > 0xFFFF)
            return false;
        PutWord(out, static_cast<std::uint16_t>(wide.size()));
        PutWide(out, wide);
    } else {
        const std::string narrow = ConvertCodePage(text, GetAnsiCodePage(), linkCodePage);
        if (narrow.size() > 0xFFFF)
            return false;
        PutWord(out, static_cast<std::uint16_t>(narrow.size()));
        out += narrow;
    }
    return true;
}

HRESULT ReadLinkFile(const std::string& linkFile, std::string& bytes)
{
    std::string error;
    if (ReadFileBytes(linkFile, bytes, &error))
        return S_OK;
    struct stat st;
    // Asks the file system after the failed read, to tell a file that is not there from one that
    // cannot be read.
    return stat(linkFile.c_str(), &st) != 0 && errno == ENOENT ? SHELLLINK_E_FILE_NOT_FOUND : E_FAIL;
}

}  // namespace

void SetShellLinkMessageHandler(ShellLinkMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(HandlerMutex());
    Handler() = std::move(handler);
}

// Fills data once all checks have passed; on an error it stays as it was. The target comes from
// LinkInfo, and a link without that block gives SHELLLINK_E_BAD_FORMAT.
HRESULT ParseShellLink(std::string_view bytes, CShellLinkData& data)
{
    std::uint32_t flags = 0;
    std::size_t stringsOffset = 0;
    std::string_view linkInfo;
    if (HRESULT hr = LocateStrings(bytes, flags, stringsOffset, linkInfo); hr != S_OK)
        return hr;
    StringField fields[5];
    if (!ReadStringFields(bytes, flags, stringsOffset, fields))
        return SHELLLINK_E_BAD_FORMAT;
    std::optional<std::string> target;
    if (!linkInfo.empty())
        target = TargetFromLinkInfo(linkInfo);
    if (!target)
        return SHELLLINK_E_BAD_FORMAT;
    data.target = std::move(*target);
    data.description = DecodeString(bytes, fields[0], (flags & isUnicode) != 0);
    return S_OK;
}

// Writes header, LinkInfo, optional description and end mark in file order. The offsets in
// LinkInfo are known only after its strings are laid down, so its header is reserved first and
// filled in afterwards. bytes is replaced on success alone.
HRESULT BuildShellLink(std::string_view target, std::string_view description, std::string& bytes)
{
    if (target.empty())
        return E_INVALIDARG;
    std::string out;
    // Header.
    PutDWord(out, headerSize);
    out.append(reinterpret_cast<const char*>(linkClsid), sizeof linkClsid);
    // The flags have to match what follows: hasName without a string would make a reader take the
    // next bytes for its count. No id list is announced, so LinkInfo directly follows the header.
    const std::uint32_t flags = hasLinkInfo | isUnicode | (description.empty() ? 0u : std::uint32_t{hasName});
    PutDWord(out, flags);
    PutDWord(out, 0x80);  // FILE_ATTRIBUTE_NORMAL
    out.append(24, '\0');  // creation, access and write times
    PutDWord(out, 0);      // file size
    PutDWord(out, 0);      // icon index
    PutDWord(out, 1);      // SW_SHOWNORMAL
    out.append(2 + 2 + 4 + 4, '\0');  // hot key and reserved fields

    // LinkInfo with a local base path in both forms.
    const std::size_t infoStart = out.size();
    constexpr std::uint32_t infoHeader = 0x24;
    out.append(infoHeader, '\0');
    // Gives the current position relative to the LinkInfo start, so it has to be called just
    // before the piece it describes is appended.
    const auto rel = [&] { return static_cast<std::uint32_t>(out.size() - infoStart); };
    // For the target "C:\a.txt" the volume block starts at 36, the 8-bit path at 36 + 17 = 53, its
    // suffix at 62, the UTF-16 path at 63 and its suffix at 81; the whole block is 83 bytes long.
    const std::uint32_t volumeOffset = rel();
    PutDWord(out, 0x11);  // VolumeID size: fields and an empty label
    PutDWord(out, 3);     // DRIVE_FIXED
    PutDWord(out, 0);     // serial number
    PutDWord(out, 0x10);  // label offset
    out.push_back('\0');
    const std::uint32_t localOffset = rel();
    out += ConvertCodePage(target, GetAnsiCodePage(), linkCodePage);
    out.push_back('\0');
    // The full path is in the base path, so the suffix is a lone NUL. It is still written because
    // TargetFromLinkInfo, for one, needs a readable suffix.
    const std::uint32_t suffixOffset = rel();
    out.push_back('\0');
    const std::uint32_t localWideOffset = rel();
    PutWide(out, AnsiToWide(target));
    PutWord(out, 0);
    const std::uint32_t suffixWideOffset = rel();
    PutWord(out, 0);
    // The last piece has been appended, so rel() is now the size of the whole block.
    PutDWordAt(out, infoStart + 0, rel());
    PutDWordAt(out, infoStart + 4, infoHeader);
    PutDWordAt(out, infoStart + 8, volumeIdAndLocalBasePath);
    PutDWordAt(out, infoStart + 12, volumeOffset);
    PutDWordAt(out, infoStart + 16, localOffset);
    PutDWordAt(out, infoStart + 20, 0);
    PutDWordAt(out, infoStart + 24, suffixOffset);
    PutDWordAt(out, infoStart + 28, localWideOffset);
    PutDWordAt(out, infoStart + 32, suffixWideOffset);

    if (!description.empty() && !EncodeString(description, true, out))
        return E_INVALIDARG;
    PutDWord(out, 0);  // terminal block of the extra data
    bytes = std::move(out);
    return S_OK;
}

// Shows no message, unlike the two functions that write; the caller has just the result code.
// target and description change on success only.
HRESULT ReadShortcut(const std::string& linkFile, std::string& target, std::string& description)
{
    std::string bytes;
    if (HRESULT hr = ReadLinkFile(linkFile, bytes); hr != S_OK)
        return hr;
    CShellLinkData data;
    if (HRESULT hr = ParseShellLink(bytes, data); hr != S_OK)
        return hr;
    target = std::move(data.target);
    description = std::move(data.description);
    return S_OK;
}

HRESULT CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description)
{
    if (target.empty()) {
        ShowMessage("Unable to set path (%X) '%s'", static_cast<unsigned>(E_INVALIDARG), target.c_str());
        return E_INVALIDARG;
    }
    std::string bytes;
    HRESULT hr = BuildShellLink(target, description, bytes);
    // The file is touched after the bytes are complete, so a description too long for its count
    // leaves an existing shortcut as it was.
    if (hr == S_OK && !WriteFileAtomically(linkFile, bytes))
        hr = E_FAIL;
    if (hr != S_OK)
        ShowMessage("Failed to save shortcut (%X): '%s', '%s'", static_cast<unsigned>(hr), linkFile.c_str(), target.c_str());
    return hr;
}

// Cuts the old name string out of the file's bytes, puts the new one in its place and adjusts the
// hasName flag. An empty description removes the string. Nothing is written unless each step
// before has succeeded.
HRESULT SetShortcutDescription(const std::string& linkFile, const std::string& description)
{
    struct stat before;
    // Taken before the write, which gives the file a new modification time.
    const bool haveStatus = stat(linkFile.c_str(), &before) == 0;
    std::string bytes;
    HRESULT hr = ReadLinkFile(linkFile, bytes);
    std::uint32_t flags = 0;
    std::size_t stringsOffset = 0;
    std::string_view linkInfo;
    StringField fields[5];
    if (hr == S_OK)
        hr = LocateStrings(bytes, flags, stringsOffset, linkInfo);
    if (hr == S_OK && !ReadStringFields(bytes, flags, stringsOffset, fields))
        hr = SHELLLINK_E_BAD_FORMAT;
    if (hr != S_OK) {
        ShowMessage("Failed to load shortcut (%X): '%s'", static_cast<unsigned>(hr), linkFile.c_str());
        return hr;
    }

    // Everything but the name string is kept byte for byte, extra data blocks included.
    std::string out = bytes.substr(0, fields[0].offset);
    std::uint32_t newFlags = flags & ~std::uint32_t{hasName};
    if (!description.empty())
        newFlags |= hasName;
    // The flags lie at offset 20 of the header, which LocateStrings has checked to be complete.
    PutDWordAt(out, 20, newFlags);
    // Encoded the way the file's own isUnicode flag says, because that one flag covers all five
    // strings.
    if (!description.empty() && !EncodeString(description, (flags & isUnicode) != 0, out))
        hr = E_INVALIDARG;
    // Skips the old string: one of three UTF-16 characters at offset 300 takes 8 bytes, so the
    // copy resumes at 308. An absent one has length 0 and nothing is dropped.
    out.append(bytes, fields[0].offset + fields[0].length, std::string::npos);
    if (hr == S_OK && !WriteFileAtomically(linkFile, out))
        hr = E_FAIL;
    if (hr != S_OK) {
        ShowMessage("Failed to write update (%X): '%s', '%s'", static_cast<unsigned>(hr), linkFile.c_str(), description.c_str());
        return hr;
    }
    if (haveStatus) {
        // The shortcut's time is the outline's last synchronisation for the legacy import; keep it.
        struct timespec times[2];
        // UTIME_OMIT leaves the access time alone, and tv_sec is then ignored. The result of
        // utimensat is not looked at, since the description is already saved by then.
        times[0].tv_nsec = UTIME_OMIT;
        times[0].tv_sec = 0;
        times[1] = before.st_mtim;
        utimensat(AT_FDCWD, linkFile.c_str(), times, 0);
    }
    return S_OK;
}
