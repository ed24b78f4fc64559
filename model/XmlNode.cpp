#include "XmlNode.h"

#include "CodePage.h"
#include "ColumnKinds.h"
#include "File.h"
#include "HexDigits.h"
#include "Locales.h"
#include "XmlDeclaration.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <locale.h>
#include <pugixml.hpp>
#include <cerrno>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memory of the check of a large file (CXmlDocument::CheckFile): the file's text and pugixml's tree,
// about two and a half times the file, cut in turn from one mapping that is kept from one check to the
// next. Touching fresh memory costs more than the parse itself (several times more on a virtual machine
// whose host hands its memory out a page at a time), so after a check its pages are only marked free to
// take (MADV_FREE): the system takes them back when it needs memory, and the next check finds the rest
// where they were. Only the thread that checks cuts from the mapping, and all it cut dies with the check;
// what does not fit comes from where it would have come otherwise.
class CCheckMemory {
public:
    // While a scope lives, the text buffers and pugixml's pieces of this thread come from the mapping
    // (unless another thread's check holds it).
    class CScope {
    public:
        CScope()
        {
            CCheckMemory& memory = Instance();
            if (!memory.mutex.try_lock())
                return;
            if (memory.base == nullptr)
                memory.Reserve();
            owner = true;
            active = memory.base != nullptr;
        }
        ~CScope()
        {
            if (!owner)
                return;
            CCheckMemory& memory = Instance();
            active = false;
            if (memory.used > 0)
                ::madvise(memory.base, (memory.used + kPage - 1) / kPage * kPage, MADV_FREE);
            memory.used = 0;
            memory.mutex.unlock();
        }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        bool owner = false;
    };

    // Room for size bytes while this thread checks; null at any other time and when it does not fit.
    static char* Take(std::size_t size)
    {
        if (!active)
            return nullptr;
        CCheckMemory& memory = Instance();
        const std::size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
        if (rounded > memory.reserved - memory.used)
            return nullptr;
        char* piece = memory.base + memory.used;
        memory.used += rounded;
        return piece;
    }

    static bool Holds(const void* piece)
    {
        const CCheckMemory& memory = Instance();
        const auto* p = static_cast<const char*>(piece);
        return memory.base != nullptr && p >= memory.base && p < memory.base + memory.reserved;
    }

private:
    static constexpr std::size_t kAlign = 64;
    static constexpr std::size_t kPage = 4096;
    // Address space only: pages are given as they are first touched.
    static constexpr std::size_t kReserve = std::size_t{1} << 30;

    static CCheckMemory& Instance()
    {
        // Never destroyed: pugixml may free a piece late in the process's exit.
        static CCheckMemory* memory = new CCheckMemory;
        return *memory;
    }

    // pugixml's memory functions for the process, from the first check on.
    static void* Allocate(std::size_t size)
    {
        if (void* piece = Take(size))
            return piece;
        return std::malloc(size);
    }
    static void Deallocate(void* piece)
    {
        // A piece of the mapping goes with the check.
        if (!Holds(piece))
            std::free(piece);
    }

    // Once: the mapping never moves, so telling a piece apart by its address needs no lock.
    void Reserve()
    {
        for (std::size_t size = kReserve; size >= (std::size_t{64} << 20); size /= 2) {
            void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED)
                continue;
            ::madvise(p, size, MADV_HUGEPAGE);  // a hint only: small pages work as well
            reserved = size;
            base = static_cast<char*>(p);
            pugi::set_memory_management_functions(&CCheckMemory::Allocate, &CCheckMemory::Deallocate);
            return;
        }
    }

    std::mutex mutex;
    std::atomic<char*> base{nullptr};
    std::size_t reserved = 0;
    std::size_t used = 0;
    static inline thread_local bool active = false;
};

}  // namespace

// A parsed document with the text it was parsed from, which pugixml's strings point into. Large files
// get a mapping of their own that may use huge pages: touching a fresh 50 MB buffer one small page at a
// time costs about as much as parsing it.
struct CXmlParseBuffer {
    pugi::xml_document doc;
    char* buffer = nullptr;
    std::size_t mapped = 0;  // the length of an own mapping; 0 for memory from the heap
    std::size_t capacity = 0;
    bool borrowed = false;   // the memory of a check, which goes with it

    CXmlParseBuffer() = default;
    CXmlParseBuffer(const CXmlParseBuffer&) = delete;
    CXmlParseBuffer& operator=(const CXmlParseBuffer&) = delete;
    ~CXmlParseBuffer()
    {
        doc.reset();
        if (borrowed)
            return;
        if (mapped)
            ::munmap(buffer, mapped);
        else
            delete[] buffer;
    }

    bool Allocate(std::size_t size)
    {
        // Small files take heap memory, which is mostly there already; large ones a mapping of their own
        // in huge pages, where touching fresh memory a small page at a time would cost more than parsing.
        constexpr std::size_t kHugePage = 2 * 1024 * 1024;
        if (char* checked = size >= kHugePage ? CCheckMemory::Take(size) : nullptr) {
            buffer = checked;
            capacity = size;
            borrowed = true;
            return true;
        }
        if (size < kHugePage) {
            buffer = new (std::nothrow) char[std::max<std::size_t>(size, 1)];
            capacity = buffer ? size : 0;
            return buffer != nullptr;
        }
        const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        ::madvise(p, length, MADV_HUGEPAGE);  // a hint only: small pages work as well
        buffer = static_cast<char*>(p);
        mapped = capacity = length;
        return true;
    }
    bool Holds(std::string_view text) const
    {
        return buffer && text.data() >= buffer && text.data() + text.size() <= buffer + capacity;
    }
};

namespace {

// Below this the ordinary copying parse costs too little to matter.
constexpr std::size_t kOwnMappingFrom = 4 * 1024 * 1024;

// Element children only: whitespace between elements is not content. A text element's whitespace-only
// content is still kept (parse_ws_pcdata_single) and read through GetText.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsWhitespaceText(const pugi::xml_node& n)
{
    if (n.type() != pugi::node_pcdata)
        return false;
    for (const char* p = n.value(); *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

pugi::xml_node SkipWhitespace(pugi::xml_node n)
{
    while (n && IsWhitespaceText(n))
        n = n.next_sibling();
    return n;
}

// A digit of any base up to 16; above every base for anything else.
int DigitValue(char c)
{
    const int value = HexDigitValue(c);
    return value < 0 ? 99 : value;
}

// strtoul as on the platform the files come from, where unsigned long has 32 bits: leading blanks and a
// sign allowed, "0x" allowed in base 16, a value past 0xFFFFFFFF saturates, a minus sign negates.
std::uint32_t ParseUnsigned32(std::string_view s, int base)
{
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        DigitValue(s[i + 2]) < 16)
        i += 2;
    std::uint64_t v = 0;
    bool overflow = false;
    for (; i < s.size() && DigitValue(s[i]) < base; ++i) {
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(s[i]));
        if (v > 0xFFFFFFFFu) {
            overflow = true;
            v = 0xFFFFFFFFu;
        }
    }
    if (overflow)
        return 0xFFFFFFFFu;
    auto r = static_cast<std::uint32_t>(v);
    return negative ? static_cast<std::uint32_t>(0u - r) : r;
}

// atol with a 32-bit long: leading blanks and a sign allowed, reading stops at the first non-digit, the
// result clamps to the 32-bit range.
std::int32_t ParseSigned32(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x80000000LL)
            v = 0x80000000LL;
    }
    if (negative)
        v = -v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::uint32_t ParseIntValue(std::string_view v)
{
    if (!v.empty() && v[0] == '#')
        return ParseUnsigned32(v.substr(1), 16);
    return static_cast<std::uint32_t>(ParseSigned32(v));
}

int LineAt(std::string_view text, std::ptrdiff_t offset)
{
    if (offset < 0)
        return 0;
    std::size_t end = std::min(static_cast<std::size_t>(offset), text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

bool IsUnicodeFamily(unsigned cp, bool utf16) { return utf16 ? (cp == 1200 || cp == 1201) : cp == CP_UTF8; }

}  // namespace

std::uint32_t XmlParseUnsigned32(std::string_view text, int base)
{
    return ParseUnsigned32(text, base);
}

std::int32_t XmlParseSigned32(std::string_view text)
{
    return ParseSigned32(text);
}

// ---- parse errors and documents -----------------------------------------------------------------

std::string CXmlParseError::Describe() const
{
    std::string out = file;
    if (line > 0) {
        out += file.empty() ? "line " : "(";
        out += std::to_string(line);
        if (!file.empty())
            out += ')';
    }
    if (!out.empty())
        out += ": ";
    return out + reason;
}

CXmlDocument::CXmlDocument() : doc(std::make_shared<pugi::xml_document>()) {}

bool CXmlDocument::LoadFile(const std::string& path, CXmlParseError* error)
{
    CXmlSource source;
    std::string reason;
    if (!source.ReadFile(path, &reason)) {
        loaded = false;
        doc = std::make_shared<pugi::xml_document>();
        if (error)
            *error = CXmlParseError{path, 0, reason};
        return false;
    }
    return LoadSource(source, error, path);
}

bool CXmlDocument::LoadBytes(std::string_view bytes, CXmlParseError* error, const std::string& fileName)
{
    return Load(bytes, nullptr, error, fileName);
}

bool CXmlDocument::LoadSource(CXmlSource& source, CXmlParseError* error, const std::string& fileName)
{
    if (!source.buffer)
        return Load(source.bytes, nullptr, error, fileName);
    std::shared_ptr<CXmlParseBuffer> buffer = std::move(source.buffer);
    const std::string_view bytes(buffer->buffer, source.size);
    if (Load(bytes, buffer, error, fileName)) {
        source.size = 0;
        return true;
    }
    // The failed parse may have changed the bytes in place, and the line of the error is counted in
    // them: the source reads the file again, and the error comes from a parse of that copy.
    buffer.reset();
    source.size = 0;
    if (!ReadFileBytes(source.path, source.bytes))
        return false;
    source.size = source.bytes.size();
    return Load(source.bytes, nullptr, error, fileName);
}

bool CXmlDocument::Load(std::string_view bytes, const std::shared_ptr<CXmlParseBuffer>& inPlace, CXmlParseError* error,
                        const std::string& fileName)
{
    loaded = false;
    doc = std::make_shared<pugi::xml_document>();
    auto fail = [&](int line, std::string reason) {
        if (error)
            *error = CXmlParseError{fileName, line, std::move(reason)};
        return false;
    };

    // The byte-order mark, or the first characters of a UTF-16 file without one, say how to read the rest.
    enum { none, utf8, utf16le, utf16be } bom = none;
    auto b = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        bom = utf8;
        bytes.remove_prefix(3);
    } else if (b(0) == 0xFF && b(1) == 0xFE) {
        bom = utf16le;
        bytes.remove_prefix(2);
    } else if (b(0) == 0xFE && b(1) == 0xFF) {
        bom = utf16be;
        bytes.remove_prefix(2);
    } else if (b(0) == '<' && b(1) == 0 && b(2) == '?' && b(3) == 0) {
        bom = utf16le;
    } else if (b(0) == 0 && b(1) == '<' && b(2) == 0 && b(3) == '?') {
        bom = utf16be;
    }

    std::string converted;
    std::string_view text = bytes;
    if (bom == utf16le || bom == utf16be) {
        std::size_t bad = 0;
        if (!ConvertCodePageChecked(bytes, bom == utf16le ? 1200 : 1201, CP_UTF8, converted, &bad)) {
            std::string head;
            ConvertCodePageChecked(bytes.substr(0, bad), bom == utf16le ? 1200 : 1201, CP_UTF8, head);
            return fail(LineAt(head, static_cast<std::ptrdiff_t>(head.size())), "malformed UTF-16 text");
        }
        text = converted;
    }

    std::string declared = DeclaredXmlEncoding(text);
    if (!declared.empty()) {
        unsigned cp = CodePageFromEncodingName(declared);
        if (cp == 0 || !IconvCodePageName(cp))
            return fail(1, "unsupported encoding \"" + declared + "\"");
        if (bom == utf16le || bom == utf16be) {
            if (!IsUnicodeFamily(cp, true))
                return fail(1, "the declared encoding \"" + declared + "\" does not match the file's UTF-16 text");
        } else if (bom == utf8) {
            if (!IsUnicodeFamily(cp, false))
                return fail(1, "the declared encoding \"" + declared + "\" does not match the file's UTF-8 byte order mark");
        } else if (IsUnicodeFamily(cp, true)) {
            return fail(1, "the declared encoding \"" + declared + "\" does not match the file's 8-bit text");
        } else if (cp != CP_UTF8) {
            std::size_t bad = 0;
            if (!ConvertCodePageChecked(text, cp, CP_UTF8, converted, &bad))
                return fail(LineAt(text, static_cast<std::ptrdiff_t>(bad)),
                            "the text does not match the declared encoding \"" + declared + "\"");
            text = converted;
        }
    }
    // UTF-8 text is taken as it is: malformed bytes pass through unchanged rather than being lost.

    pugi::xml_parse_result result;
    auto parsed = text.size() >= kOwnMappingFrom ? std::make_shared<CXmlParseBuffer>() : nullptr;
    if (inPlace && inPlace->Holds(text)) {
        result = inPlace->doc.load_buffer_inplace(const_cast<char*>(text.data()), text.size(), kParseOptions,
                                                  pugi::encoding_utf8);
        doc = std::shared_ptr<pugi::xml_document>(inPlace, &inPlace->doc);
    } else if (parsed && parsed->Allocate(text.size())) {
        std::memcpy(parsed->buffer, text.data(), text.size());
        result = parsed->doc.load_buffer_inplace(parsed->buffer, text.size(), kParseOptions, pugi::encoding_utf8);
        doc = std::shared_ptr<pugi::xml_document>(parsed, &parsed->doc);
    } else
        result = doc->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        std::string reason = result.description();
        // pugixml reports an error found at the end of the input at the last byte.
        if (result.offset >= 0 && static_cast<std::size_t>(result.offset) + 1 >= text.size() &&
            result.status != pugi::status_no_document_element)
            reason = "unexpected end of file (" + reason + ")";
        doc = std::make_shared<pugi::xml_document>();
        return fail(LineAt(text, result.offset), reason);
    }
    // XML allows one root element; a second one means a damaged or concatenated file.
    pugi::xml_node first = doc->document_element();
    for (pugi::xml_node n = first.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) {
            std::ptrdiff_t at = n.offset_debug();
            doc = std::make_shared<pugi::xml_document>();
            return fail(LineAt(text, at), "only one top-level element is allowed");
        }
    loaded = true;
    return true;
}

bool CXmlDocument::CheckFile(const std::string& path, CXmlParseError* error)
{
    // A small file's check costs too little to matter. First, so that the text and the tree go before it
    // ends.
    struct stat st {};
    std::optional<CCheckMemory::CScope> memory;
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) >= kOwnMappingFrom)
        memory.emplace();
    CXmlSource source;
    std::string reason;
    if (!source.ReadFile(path, &reason)) {
        if (error)
            *error = CXmlParseError{path, 0, reason};
        return false;
    }
    CXmlDocument document;
    return document.LoadSource(source, error, path);
}

bool CXmlDocument::IsLoaded() const { return loaded; }

CXmlSource::CXmlSource() = default;
CXmlSource::~CXmlSource() = default;

bool CXmlSource::ReadFile(const std::string& filePath, std::string* error)
{
    path = filePath;
    bytes.clear();
    buffer.reset();
    size = 0;
    // A regular file goes straight into memory that its parse can use; anything else (pipes, a file that
    // changes size while it is read) is read the ordinary way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            const auto expected = static_cast<std::size_t>(st.st_size);
            auto target = std::make_shared<CXmlParseBuffer>();
            if (target->Allocate(expected + 1)) {
                std::size_t got = 0;
                bool failed = false;
                while (got <= expected) {
                    const ssize_t n = ::read(fd, target->buffer + got, expected + 1 - got);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        failed = n < 0;
                        break;
                    }
                    got += static_cast<std::size_t>(n);
                }
                if (!failed && got == expected) {
                    ::close(fd);
                    buffer = std::move(target);
                    size = got;
                    return true;
                }
            }
        }
        ::close(fd);
    }
    if (!ReadFileBytes(path, bytes, error))
        return false;
    size = bytes.size();
    return true;
}

std::string_view CXmlSource::GetBytes() const
{
    return buffer ? std::string_view(buffer->buffer, size) : std::string_view(bytes);
}

// ---- nodes --------------------------------------------------------------------------------------

struct CXmlNode::Impl {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node node;
};

namespace {

// First child element named step (UTF-8) of parent.
pugi::xml_node ChildElement(const pugi::xml_node& parent, std::string_view step)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && step == c.name())
            return c;
    return {};
}

pugi::xml_node Select(const pugi::xml_node& from, const pugi::xml_document& doc, std::string_view path)
{
    std::string utf8 = AnsiToUtf8(path);
    std::string_view p = utf8;
    pugi::xml_node cur = from;
    if (!p.empty() && p[0] == '/') {
        cur = doc;  // the first step names the root element
        p.remove_prefix(1);
    }
    bool any = false;
    while (!p.empty()) {
        std::size_t slash = p.find('/');
        std::string_view step = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
        if (step.empty())
            continue;
        cur = ChildElement(cur, step);
        if (!cur)
            return {};
        any = true;
    }
    return any ? cur : pugi::xml_node();
}

}  // namespace

CXmlNode::CXmlNode() = default;

CXmlNode::CXmlNode(const CXmlNode& other) : impl(other.impl ? std::make_unique<Impl>(*other.impl) : nullptr) {}

CXmlNode& CXmlNode::operator=(const CXmlNode& other)
{
    if (this != &other)
        impl = other.impl ? std::make_unique<Impl>(*other.impl) : nullptr;
    return *this;
}

CXmlNode::CXmlNode(CXmlNode&& other) noexcept = default;

CXmlNode& CXmlNode::operator=(CXmlNode&& other) noexcept = default;

CXmlNode::~CXmlNode() = default;

CXmlNode CXmlNode::Root(const CXmlDocument& document)
{
    CXmlNode n;
    if (document.IsLoaded() && document.GetImpl()->document_element())
        n.impl = std::make_unique<Impl>(Impl{document.GetImpl(), document.GetImpl()->document_element()});
    return n;
}

bool CXmlNode::IsValid() const { return impl && impl->node; }

CXmlNode CXmlNode::GetFirstChild() const
{
    CXmlNode n;
    if (IsValid()) {
        pugi::xml_node c = SkipWhitespace(impl->node.first_child());
        if (c)
            n.impl = std::make_unique<Impl>(Impl{impl->doc, c});
    }
    return n;
}

bool CXmlNode::MoveToNextSibling()
{
    if (!IsValid())
        return false;
    impl->node = SkipWhitespace(impl->node.next_sibling());
    return IsValid();
}

CXmlNode CXmlNode::SelectNode(std::string_view path) const
{
    CXmlNode n;
    if (IsValid()) {
        pugi::xml_node found = Select(impl->node, *impl->doc, path);
        if (found)
            n.impl = std::make_unique<Impl>(Impl{impl->doc, found});
    }
    return n;
}

bool CXmlNode::SelectFromDocument(const CXmlDocument& document, std::string_view path)
{
    impl.reset();
    if (!document.IsLoaded())
        return false;
    std::string_view p = path;
    while (!p.empty() && p[0] == '/')
        p.remove_prefix(1);
    // In the whole document a relative name also starts at the root element.
    pugi::xml_node found = Select(*document.GetImpl(), *document.GetImpl(), p);
    if (found)
        impl = std::make_unique<Impl>(Impl{document.GetImpl(), found});
    return IsValid();
}

std::string CXmlNode::GetName() const
{
    if (!IsValid())
        return {};
    switch (impl->node.type()) {
    case pugi::node_element:
        return Utf8ToAnsi(impl->node.name());
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_document:
        return "#document";
    default:
        return {};
    }
}

std::string CXmlNode::GetText() const
{
    if (!IsValid())
        return {};
    const pugi::xml_node& root = impl->node;
    if (root.type() == pugi::node_pcdata || root.type() == pugi::node_cdata)
        return Utf8ToAnsi(root.value());
    // All character data and CDATA below the node, in document order, without recursion.
    std::string text;
    pugi::xml_node cur = root.first_child();
    while (cur) {
        if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata)
            text += cur.value();
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != root && !cur.next_sibling())
            cur = cur.parent();
        if (!cur || cur == root)
            break;
        cur = cur.next_sibling();
    }
    return Utf8ToAnsi(text);
}

bool CXmlNode::IsElement() const { return IsValid() && impl->node.type() == pugi::node_element; }

namespace {

std::string_view RawValue(const pugi::xml_node& n, const char* name)
{
    pugi::xml_attribute a = n.attribute(name);
    return a ? std::string_view(a.value()) : std::string_view();
}

}  // namespace

#define TARVIK_ELEMENT_OR_THROW(name)                                                                          \
    if (!IsElement())                                                                                          \
        throw CXmlNodeError(std::string("attribute \"") + (name) + "\" read from a node that is not an element"); \
    const pugi::xml_node& n = impl->node

std::string CXmlNode::GetAttribute(const char* name) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    return Utf8ToAnsi(RawValue(n, name));
}

bool CXmlNode::HasAttribute(const char* name) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    return static_cast<bool>(n.attribute(name));
}

bool CXmlNode::AttributeEquals(const char* name, std::string_view text) const { return GetAttribute(name) == text; }

std::int32_t CXmlNode::GetAttributeInt(const char* name, std::int32_t defaultValue) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    std::string_view v = RawValue(n, name);
    if (v.empty())
        return defaultValue;
    return static_cast<std::int32_t>(ParseIntValue(v));
}

std::uint32_t CXmlNode::GetAttributeULong(const char* name, std::uint32_t defaultValue) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    std::string_view v = RawValue(n, name);
    if (v.empty())
        return defaultValue;
    if (v[0] == '#')
        return ParseUnsigned32(v.substr(1), 16);
    return ParseUnsigned32(v, 10);
}

std::uint32_t CXmlNode::GetAttributeColor(const char* name, std::uint32_t defaultValue) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    std::string_view v = RawValue(n, name);
    if (v.empty())
        return defaultValue;
    // Written red first ("#RRGGBB"); the platform colour keeps red in the low byte.
    std::uint32_t rgb = ParseIntValue(v);
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

double CXmlNode::GetAttributeDouble(const char* name, double defaultValue) const
{
    TARVIK_ELEMENT_OR_THROW(name);
    std::string_view v = RawValue(n, name);
    if (v.empty())
        return defaultValue;
    std::string s(v);
    return strtod_l(s.c_str(), nullptr, GetCLocale());
}

COleDateTime CXmlNode::GetAttributeDate(const char* name, const COleDateTime& defaultValue) const
{
    return ParseXmlDate(GetAttribute(name), defaultValue);
}

COleDateTime CXmlNode::GetAttributeDateOnly(const char* name) const
{
    std::string v = GetAttribute(name);
    std::size_t t = v.find('T');
    if (t != std::string::npos)
        v.erase(t);
    // A value without "T" is read whole; either way only its date counts.
    COleDateTime date = ParseXmlDate(v, COleDateTime(0.0));
    return date.IsZero() ? date : date.DatePart();
}

#undef TARVIK_ELEMENT_OR_THROW

std::int32_t CXmlNode::GetTextInt() const
{
    if (!IsValid())
        return 0;
    return ParseSigned32(GetText());
}

COleDateTime CXmlNode::GetTextPalmTime() const
{
    if (!IsValid())
        return COleDateTime(0.0);
    // Seconds since 1 January 1904 on the handheld's own clock: that is already local wall-clock time, so
    // no time-zone or daylight-saving shift applies.
    std::uint32_t count = ParseUnsigned32(GetText(), 10);
    if (count == 0)
        return COleDateTime(0.0);
    constexpr double k1904 = 1462.0;  // 1 January 1904 as a date value
    return COleDateTime(k1904 + count / 86400 + (count % 86400) / 86400.0);
}

std::ptrdiff_t CXmlNode::GetOffset() const { return IsValid() ? impl->node.offset_debug() : -1; }

// ---- dates ----------------------------------------------------------------------------------------

namespace {

// The second attempt: the date and time forms of the user's own locale (LC_TIME from the environment).
bool ParseInUserLocale(std::string_view text, COleDateTime& out)
{
    const locale_t userLocale = GetUserTimeLocale();
    if (!userLocale)
        return false;
    std::string s(text);
    locale_t previous = uselocale(userLocale);
    bool ok = false;
    for (const char* format : {"%x %X", "%x %H:%M", "%x", "%c"}) {
        std::tm tm{};
        tm.tm_mday = 1;
        const char* end = strptime(s.c_str(), format, &tm);
        if (!end)
            continue;
        while (*end && IsSpace(*end))
            ++end;
        if (*end)
            continue;
        COleDateTime d = COleDateTime::FromTm(tm);
        if (d.IsValid()) {
            out = d;
            ok = true;
            break;
        }
    }
    uselocale(previous);
    return ok;
}

}  // namespace

COleDateTime ParseXmlDate(std::string_view text, const COleDateTime& defaultValue)
{
    if (text.empty())
        return defaultValue;
    COleDateTime date;
    if (date.ParseDateTime(text))
        return date;
    if (ParseInUserLocale(text, date))
        return date;
    COleDateTime result = defaultValue;
    result.SetStatus(COleDateTime::valid);
    return result;
}

// ---- value-name tables ----------------------------------------------------------------------------

const XmlEnumEntry g_xmlDefaultType[] = {
    {"simple", 0}, {"todo", 1}, {"task", 2}, {"parent", 3}, {"sibling", 4}, {nullptr, 0}};
const XmlEnumEntry g_xmlDefaultCategory[] = {{"none", 1}, {"parent", 0}, {"sibling", 2}, {nullptr, 0}};
const XmlEnumEntry g_xmlDefaultPriority[] = {{"none", 0}, {"1", 1},      {"2", 2},       {"3", 3}, {"4", 4},
                                             {"5", 5},    {"parent", 6}, {"sibling", 7}, {nullptr, 0}};
const XmlEnumEntry g_xmlDefaultKeywords[] = {{"none", 0}, {"parent", 1}, {"sibling", 2}, {nullptr, 0}};
const XmlEnumEntry g_xmlDefaultStartDate[] = {{"none", 0}, {"parent", 1}, {"today", 2}, {"sibling", 3}, {nullptr, 0}};
const XmlEnumEntry g_xmlDefaultDueDate[] = {{"none", 0}, {"parent", 1}, {"today", 2}, {"sibling", 3}, {nullptr, 0}};
const XmlEnumEntry g_xmlNumberingStyle[] = {{"-.", 0}, {"1.", 1}, {"A.", 2}, {"a.", 3},
                                            {"I.", 4}, {"i.", 5}, {nullptr, 0}};
// One name for every column kind, in the kinds' order: a kind without one would be written nameless and
// read back as the start date.
constexpr XmlEnumEntry g_xmlColumnKind[] = {
    {"start-date", ColumnKind::startDate},
    {"due-date", ColumnKind::dueDate},
    {"completed-date", ColumnKind::completedDate},
    {"status", ColumnKind::status},
    {"percent-complete", ColumnKind::percent},
    {"priority", ColumnKind::priority},
    {"category", ColumnKind::category},
    {"note", ColumnKind::note},
    {"link", ColumnKind::linked},
    {"index", ColumnKind::itemNumber},
    {"text", ColumnKind::outline},
    {"create-date", ColumnKind::created},
    {"days-until-due", ColumnKind::daysUntilDue},
    {"contact", ColumnKind::contact},
    {"keywords", ColumnKind::keywords},
    {"category-icon", ColumnKind::categoryIcon},
    {"keyword-icons", ColumnKind::keywordIcons},
    {"custom1", ColumnKind::custom},
    {nullptr, 0}};
static_assert(std::size(g_xmlColumnKind) == ColumnKind::count + 1, "every column kind needs its XML name");
static_assert(
    [] {
        for (int kind = 0; kind < ColumnKind::count; ++kind) {
            const XmlEnumEntry& row = g_xmlColumnKind[kind];
            if (row.value != kind || row.name == nullptr || row.name[0] == '\0')
                return false;
        }
        return true;
    }(),
    "the column kinds' XML names go in the kinds' order");
const XmlEnumEntry g_xmlColorBy[] = {
    {"none", 0}, {"category", 1}, {"priority", 2}, {"level", 3}, {"due-date", 4}, {nullptr, 0}};
const XmlEnumEntry g_xmlFilterStatus[] = {{"completed", 1},   {"incomplete", 2}, {"in-progress", 3}, {"not-started", 4},
                                          {"late-start", 5},  {"late-finish", 6}, {nullptr, 0}};
const XmlEnumEntry g_xmlFilterTaskType[] = {{"simple", 1}, {"todo", 2}, {"task", 3}, {"not-simple", 4}, {nullptr, 0}};
const XmlEnumEntry g_xmlFilterPriority[] = {{"1", 1},   {"2", 2},   {"3", 3},   {"4", 4},    {"5", 5},        {"ge2", 6},
                                            {"ge3", 7}, {"ge4", 8}, {"none", 9}, {"not-none", 10}, {nullptr, 0}};
const XmlEnumEntry g_xmlFilterLink[] = {
    {"linked", 1}, {"not-linked", 2}, {"todo", 3}, {"outline", 4}, {"calendar", 5}, {nullptr, 0}};
const XmlEnumEntry g_xmlKeywordComparison[] = {
    {"any", 0}, {"all", 1}, {"equal", 2}, {"none", 3}, {"empty", 4}, {nullptr, 0}};
const XmlEnumEntry g_xmlDateComparison[] = {
    {"by", 1},        {"on", 2},     {"after", 3},     {"within", 4},     {"last-week", 5}, {"this-week", 6},
    {"yesterday", 7}, {"today", 8},  {"tomorrow", 9},  {"next-week", 10}, {"none", 11},     {"any", 12},
    {nullptr, 0}};
const XmlEnumEntry g_xmlItemType[] = {{"simple", 0}, {"todo", 1}, {"task", 2}, {nullptr, 0}};
const XmlEnumEntry g_xmlLinkKind[] = {{"todo", 0}, {"outline", 0x1000000}, {"event", 0x2000000}, {nullptr, 0}};
const XmlEnumEntry g_xmlSortField[] = {
    {"text", 0},           {"priority", 1}, {"start-date", 2}, {"due-date", 3},    {"percent-complete", 4},
    {"category", 5},       {"completed-date", 6}, {"keywords", 7}, {"contact", 8}, {"create-date", 9},
    {"custom1", 10},       {"item-index", 11}, {nullptr, 0}};
const XmlEnumEntry g_xmlNextActionOrder[] = {
    {"start-date", 0}, {"due-date", 1}, {"priority", 2}, {"sibling-order", 3}, {nullptr, 0}};
const XmlEnumEntry g_xmlRollupOperation[] = {
    {"sum", 0}, {"count", 1}, {"average", 2}, {"minimum", 3}, {"maximum", 4}, {nullptr, 0}};
// 3 and 4 are the weighted forms of 1 and 2 and share their names; a name always reads as the first row.
const XmlEnumEntry g_xmlRollupInclude[] = {
    {"all", 0}, {"completed", 1}, {"incomplete", 2}, {"completed", 3}, {"incomplete", 4}, {nullptr, 0}};
// The values are the item's modified-field mask bits.
const XmlEnumEntry g_xmlCsvColumnName[] = {
    {"unique-id", 2},        {"id", 2},          {"create-date", 4},  {"created", 4},
    {"start-date", 8},       {"start", 8},       {"due-date", 16},    {"due", 16},
    {"completed-date", 32},  {"completed", 32},  {"level", 512},      {"percent-complete", 1024},
    {"percent", 1024},       {"priority", 2048}, {"type", 4096},      {"custom", 65536},
    {"contact", 262144},     {"keywords", 524288}, {"text", 1048576}, {"notes", 2097152},
    {"category", static_cast<std::int32_t>(0x80000000u)}, {"", -1}};

namespace {

bool IsEnd(const XmlEnumEntry& e) { return e.name == nullptr || (e.name[0] == '\0' && e.value == -1); }

}  // namespace

std::string XmlEnumToName(const XmlEnumEntry* table, std::int32_t value)
{
    return std::string(XmlEnumName(table, value));
}

std::string_view XmlEnumName(const XmlEnumEntry* table, std::int32_t value)
{
    for (const XmlEnumEntry* e = table; e && !IsEnd(*e); ++e)
        if (e->value == value)
            return e->name;
    return {};
}

std::int32_t XmlNameToEnum(const XmlEnumEntry* table, std::string_view name, std::int32_t defaultValue)
{
    for (const XmlEnumEntry* e = table; e && !IsEnd(*e); ++e)
        if (name == e->name)
            return e->value;
    return defaultValue;
}
