/*
 * Turns a registry key into an XML document and back, and keeps the current user's store in such a
 * file. Saving runs from SaveRegistryStore through the lock and SaveSettingsToXml to
 * ExportRegistryKey, which recurses over the subkeys and hands value data to WriteData. Loading
 * wipes the key, parses the whole file, and then lets ImportRegistryKey rebuild the tree through
 * ImportValue. The text forms written by WriteData have to match what DecodeHex and DecodeNumber
 * accept.
 */
#include "RegistryXml.h"

#include "CodePage.h"
#include "File.h"
#include "HexDigits.h"
#include "KeyHandle.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* rootElement = "tarvik-settings";

// A type with no case here gets no data element, though the caller still writes its name and type;
// ImportValue skips such a value when it reads the file.
void WriteData(CXmlWriter& writer, DWORD type, const std::string& data)
{
    switch (type) {
    case REG_SZ:
        // c_str() cuts the data at its first NUL, so the stored terminator stays out of the file
        // and ImportValue puts one back.
        writer.WriteTextElement("data", std::string_view(data.c_str()), true);
        break;
    case REG_BINARY:
    case REG_MULTI_SZ:
        writer.WriteHexElement("data", data.data(), data.size());
        break;
    case REG_DWORD:
        // The size is checked because memcpy takes four bytes whatever the value holds. With
        // another size there is no data element, and DecodeNumber refuses the empty text on
        // import.
        if (data.size() == 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, data.data(), 4);
            writer.WriteUIntElement("data", v);
        }
        break;
    default:
        break;
    }
}

// Pairs of hexadecimal digits; a trailing single digit is ignored. False for any other character.
bool DecodeHex(std::string_view text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size() / 2);
    // Testing i + 1 keeps the second digit inside the text: "0a1f" gives the bytes 0x0A and 0x1F,
    // "0a1" gives 0x0A alone.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

// A 32-bit number in decimal; a negative one stands for its two's complement bits.
bool DecodeNumber(std::string_view text, std::uint32_t& value)
{
    // std::from_chars skips no leading white space, and the test on ptr below allows nothing after
    // the digits, so both ends are trimmed first.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Parsing in 64 bits leaves room for the range check: 4294967295 and -1 both become
    // 0xFFFFFFFF, while 4294967296 is refused. Empty text already fails in from_chars.
    if (ec != std::errc() || ptr != end || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Rebuilds the bytes of one value as the registry holds them. Data that does not decode, or a type
// with no case here, returns before RegSetValueEx, so one bad value is dropped and the import goes
// on with the next.
void ImportValue(HKEY key, const CXmlNode& node)
{
    const std::string name = node.GetAttribute("name");
    const std::int32_t type = node.GetAttributeInt("type", 0);
    const CXmlNode dataNode = node.SelectNode("data");
    // A missing data element reads as empty text. That is an empty string or no bytes for the
    // other types, but a REG_DWORD without a number is dropped.
    const std::string text = dataNode.IsValid() ? dataNode.GetText() : std::string();
    std::string bytes;
    switch (type) {
    case static_cast<std::int32_t>(REG_SZ):
        bytes = text;
        bytes.push_back('\0');
        break;
    case static_cast<std::int32_t>(REG_BINARY):
    case static_cast<std::int32_t>(REG_MULTI_SZ):
        if (!DecodeHex(text, bytes))
            return;
        break;
    case static_cast<std::int32_t>(REG_DWORD): {
        std::uint32_t v = 0;
        if (!DecodeNumber(text, v))
            return;
        // The bytes go in as they lie in memory, the same order in which WriteData copies them
        // out.
        bytes.assign(reinterpret_cast<const char*>(&v), 4);
        break;
    }
    default:
        return;
    }
    RegSetValueEx(key, name, static_cast<DWORD>(type), bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The folder of path and its missing parents, private to the user.
bool MakePrivateFolders(const std::string& path)
{
    // For "/a/b/registry.xml" the folder is "/a/b", and the loop makes "/a" and then "/a/b". A
    // file in the root or in the current folder needs nothing made.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = path.substr(0, slash);
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        // EEXIST is the normal case for the upper folders, which keep the mode they have. On a
        // real failure the caller reads errno for its message.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Holds an exclusive lock on "<path>.lock" for a scope, so that two instances never read or replace the
// store's file at the same time.
class CStoreLock {
public:
    explicit CStoreLock(const std::string& path)
    {
        const std::string lockPath = path + ".lock";
        // The lock sits on a file of its own because a save replaces the store's file by a rename,
        // and a lock on that file would stay with the replaced one. O_CLOEXEC keeps a program
        // started meanwhile from inheriting the descriptor and holding the lock on.
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        // flock waits here while another instance holds the lock. A signal can end the wait early
        // with EINTR, which calls for another try rather than a failure.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                fd = -1;
                return;
            }
        }
    }
    ~CStoreLock()
    {
        if (fd >= 0)
            ::close(fd);  // releases the lock
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;
    bool IsLocked() const { return fd >= 0; }

private:
    int fd = -1;
};

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

// True for a folder too, which LoadRegistryStore relies on.
bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void ExportRegistryKey(HKEY key, CXmlWriter& writer)
{
    DWORD subKeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKey(key, &subKeys, nullptr, &values, nullptr, nullptr) == ERROR_SUCCESS) {
        for (DWORD i = 0; i < subKeys; ++i) {
            std::string name;
            CKeyHandle sub;
            // The element is opened after both calls have succeeded, so a subkey that cannot be
            // read is left out without leaving an open element behind.
            if (RegEnumKey(key, i, name) != ERROR_SUCCESS || RegOpenKeyEx(key, name, KEY_READ, sub.Out()) != ERROR_SUCCESS)
                continue;
            writer.OpenElementWithAttribute("key", "name", name);
            ExportRegistryKey(sub.Get(), writer);
        }
        for (DWORD i = 0; i < values; ++i) {
            std::string name;
            DWORD type = 0;
            std::string data;
            if (RegEnumValue(key, i, name, type, data) != ERROR_SUCCESS)
                continue;
            writer.OpenElementWithAttributes("value", "name", name, "type", std::to_string(type));
            WriteData(writer, type, data);
            writer.EndElement();
        }
    }
    // Runs even when the key could not be queried, because the caller has already opened the
    // element that this ends.
    writer.EndElement();
}

void ImportRegistryKey(HKEY key, const CXmlNode& node)
{
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!child.IsElement())
            continue;
        const std::string element = child.GetName();
        if (element == "key") {
            CKeyHandle sub;
            // The store refuses bad names and keys deeper than its limit, which also bounds this recursion.
            if (RegCreateKeyEx(key, child.GetAttribute("name"), KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, sub.Out()) ==
                ERROR_SUCCESS)
                ImportRegistryKey(sub.Get(), child);
        } else if (element == "value") {
            ImportValue(key, child);
        }
    }
}

void WipeRegistryKey(HKEY key)
{
    RegDeleteTree(key, "");
}

// The root element is opened here but ended by ExportRegistryKey, so an EndElement after that call
// would be one too many.
void WriteSettingsXml(HKEY key, CFile& file)
{
    bool drop = false;
    GetXmlEncodingName(GetAnsiCodePage(), &drop);
    CXmlWriter writer(&file, drop);
    writer.EnableUtf8();
    writer.WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    writer.OpenElementWithAttribute(rootElement, "version", "1");
    ExportRegistryKey(key, writer);
}

bool SaveSettingsToXml(HKEY key, const std::string& path, std::string* error)
{
    try {
        CAtomicFile file(path, CAtomicFile::Mode::private_);
        WriteSettingsXml(key, file);
        // Commit comes last: an exception thrown while writing skips it, and path keeps its old
        // content.
        file.Commit();
        return true;
    } catch (const CFileException& e) {
        SetError(error, e.what());
        return false;
    }
}

bool LoadSettingsFromXml(HKEY key, const std::string& path, std::string* error)
{
    // Wiping before the first check means that each failure below leaves the key empty, not filled
    // with earlier settings.
    WipeRegistryKey(key);
    if (!FileExists(path)) {
        SetError(error, path + ": " + std::strerror(ENOENT));
        return false;
    }
    CXmlDocument document;
    CXmlParseError parseError;
    if (!document.LoadFile(path, &parseError)) {
        SetError(error, parseError.Describe());
        return false;
    }
    const CXmlNode root = CXmlNode::Root(document);
    if (!root.IsValid() || root.GetName() != rootElement) {
        SetError(error, path + ": the root element is not <" + std::string(rootElement) + ">");
        return false;
    }
    // Reached after the whole file has been parsed, so a file that breaks off halfway adds nothing
    // to the key.
    ImportRegistryKey(key, root);
    return true;
}

bool LoadSettingsKeepingDamaged(HKEY key, const std::string& path, std::string* error, bool* mustNotWrite)
{
    if (mustNotWrite != nullptr)
        *mustNotWrite = false;
    // Tested here first because LoadSettingsFromXml reports a missing file as an error. The key is
    // still wiped, as a load would do.
    if (!FileExists(path)) {
        WipeRegistryKey(key);
        return true;
    }
    std::string reason;
    if (LoadSettingsFromXml(key, path, &reason))
        return true;
    const std::string aside = MoveFileAside(path);
    if (!aside.empty()) {
        reason += " (kept as " + aside + ")";
    } else {
        reason += " (left as it is, and not written over)";
        if (mustNotWrite != nullptr)
            *mustNotWrite = true;
    }
    SetError(error, reason);
    return false;
}

bool LoadRegistryStore(const std::string& path, std::string* error, bool* mustNotWrite)
{
    if (mustNotWrite != nullptr)
        *mustNotWrite = false;
    WipeRegistryKey(HKEY_CURRENT_USER);
    // A path without a slash gives an empty folder, meaning the current one, and skips the test
    // below.
    const std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    if (!folder.empty() && !FileExists(folder))
        return true;  // first run: nothing stored yet
    // Taken after the folder test, since the lock file lives in that folder. It lasts until the
    // return, so it spans both the read and a possible move aside.
    CStoreLock lock(path);
    return LoadSettingsKeepingDamaged(HKEY_CURRENT_USER, path, error, mustNotWrite);
}

bool LoadRegistryStore(const std::string& path, std::string* error)
{
    return LoadRegistryStore(path, error, nullptr);
}

bool SaveRegistryStore(const std::string& path, std::string* error)
{
    // The folder has to exist before the lock, whose file is created in it.
    if (!MakePrivateFolders(path)) {
        SetError(error, path + ": cannot create the folder: " + std::strerror(errno));
        return false;
    }
    CStoreLock lock(path);
    if (!lock.IsLocked()) {
        SetError(error, path + ".lock: cannot lock: " + std::strerror(errno));
        return false;
    }
    return SaveSettingsToXml(HKEY_CURRENT_USER, path, error);
}
