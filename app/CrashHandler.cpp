/*
 * Turns a fatal signal into two files in a per-user folder and a message on standard error, then
 * ends the process. Work is split in time: preparation runs in normal conditions and fills one
 * static record with paths, system facts and message texts, and arming then installs the handler,
 * which refuses to happen before preparation is done. At the crash the filter translates the
 * signal and its context into a CCrashInfo, and the report step derives one shared file stem from
 * it, writes the backtrace and the XML, and composes the message. All text on that path goes
 * through CFixedText into static buffers, because the heap may be damaged or locked when the
 * signal arrives.
 */
#include "CrashHandler.h"

#include "AppStringIds.h"
#include "StringTable.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// The Windows code for abort(): what an exception nobody caught ends in.
constexpr std::uint32_t kFatalAppExit = 0x40000015u;

// What the handler needs, gathered beforehand: it must not allocate.
struct CCrashStatics {
    // Set as the last step of PrepareCrashHandler and tested by ArmCrashHandler, so the handler is
    // not installed over half-filled data.
    bool prepared = false;
    char folder[512] = {};
    char modulePath[257] = {};
    // 0xFFFF is the value that ProcessorArchitectureName reports as
    // PROCESSOR_ARCHITECTURE_UNKNOWN.
    unsigned architecture = 0xFFFF;
    unsigned level = 0;
    unsigned processors = 0;
    unsigned osMajor = 0, osMinor = 0, osBuild = 0;
    char csdVersion[129] = {};
    // The message texts with the support address filled in; each "%s" left is a file path.
    char messageReportOnly[kCrashMessageSize * 2] = {};
    // Holds two "%s", the backtrace path first and the report path second; WriteCrashReport passes
    // its arguments in that order.
    char messageBothFiles[kCrashMessageSize * 2] = {};
    // Seconds to add to UTC to get local time, 3600 for one hour east of it.
    long gmtOffset = 0;
};

CCrashStatics statics;
char crashMessage[kCrashMessageSize] = {};
// Set on entry to the handler and not cleared again, since the handler leaves only through _exit.
// The type makes the access atomic with respect to signals.
volatile sig_atomic_t handling = 0;

// The handler's own stack: larger than the 11,000 bytes of the desktop program, since unwinding for the
// backtrace runs on it too.
alignas(16) char alternateStack[128 * 1024];

// ArmCrashHandler installs the same handler for each of these; a signal added here also needs a
// case in ExceptionCodeForSignal, or it is reported as a fatal application exit.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// Text into a fixed buffer; whatever does not fit is cut, the buffer always ends in NUL.
class CFixedText {
public:
    // The buffer is borrowed, not owned, and any earlier text in it is dropped. The capacity
    // counts the closing NUL and must be at least 1, because that NUL is written here without a
    // check.
    CFixedText(char* buffer, std::size_t capacity) : buffer(buffer), capacity(capacity) { buffer[0] = '\0'; }

    // A null text adds nothing, which AddFormat relies on for its optional second argument.
    void Add(const char* text)
    {
        for (; text != nullptr && *text != '\0'; ++text)
            AddChar(*text);
    }
    void AddChar(char c)
    {
        // One byte stays reserved for the NUL: a capacity of 4 takes three characters, and further
        // ones are dropped without changing length.
        if (length + 1 < capacity) {
            buffer[length++] = c;
            buffer[length] = '\0';
        }
    }
    // Pads with leading zeros up to width but does not shorten longer numbers: 7 with width 2
    // gives "07", 2024 with width 2 gives "2024".
    void AddDecimal(unsigned long long value, int width = 0)
    {
        // The digits come out lowest first and are then added in reverse. The largest 64-bit value
        // has 20 digits, so 24 places are enough.
        char digits[24];
        int n = 0;
        // The test stands at the end so that zero still yields one digit.
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = n; i < width; ++i)
            AddChar('0');
        while (n > 0)
            AddChar(digits[--n]);
    }
    // "%#x": "0x" and the digits without leading zeros, "0" for zero.
    void AddHexAlternate(unsigned long long value)
    {
        if (value == 0) {
            AddChar('0');
            return;
        }
        Add("0x");
        AddHexDigits(value, 0);
    }
    // An address at the full width of the platform's pointers.
    void AddAddress(unsigned long long value)
    {
        Add("0x");
        // Two hex digits for each byte of a pointer, so 16 digits on a 64-bit platform, with
        // leading zeros.
        AddHexDigits(value, static_cast<int>(sizeof(void*) * 2));
    }
    // Attribute text: markup characters escaped, control characters and bytes that are not UTF-8 made '?'.
    void AddAttribute(const char* text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != 0) {
            const unsigned char c = *p;
            if (c < 0x80) {
                switch (c) {
                case '&': Add("&amp;"); break;
                case '<': Add("&lt;"); break;
                case '>': Add("&gt;"); break;
                case '"': Add("&quot;"); break;
                case '\t': Add("&#9;"); break;
                default: AddChar(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c)); break;
                }
                ++p;
                continue;
            }
            const int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
            bool valid = extra > 0;
            // Checks the following bytes one at a time and stops at the first that is not of the
            // form 10xxxxxx. The closing NUL is not of that form, so a sequence cut off at the end
            // of the text is not read past its end.
            for (int i = 1; valid && i <= extra; ++i)
                valid = (p[i] & 0xC0) == 0x80;
            if (!valid) {
                // Only the lead byte is replaced and skipped; the bytes after it are judged
                // afresh. 0xC3 followed by 'A' gives "?A", so the letter is kept.
                AddChar('?');
                ++p;
                continue;
            }
            for (int i = 0; i <= extra; ++i)
                AddChar(static_cast<char>(p[i]));
            p += extra + 1;
        }
    }
    // A format whose every "%s" takes the next argument in turn.
    void AddFormat(const char* format, const char* first, const char* second = nullptr)
    {
        const char* args[2] = {first, second};
        int next = 0;
        for (const char* p = format; *p != '\0'; ++p) {
            // Only the format is searched for "%s", not the inserted text, so a path that contains
            // "%s" comes through unchanged. Any other '%' is copied as an ordinary character.
            if (p[0] == '%' && p[1] == 's') {
                // A third or later "%s" has no argument and becomes empty text instead of reading
                // beyond the array.
                Add(next < 2 ? args[next] : "");
                ++next;
                ++p;
            } else {
                AddChar(*p);
            }
        }
    }
    std::size_t Length() const { return length; }

private:
    void AddHexDigits(unsigned long long value, int width)
    {
        // A 64-bit value has at most 16 hex digits, which is also the widest padding asked for.
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < width; ++i)
            AddChar('0');
        while (n > 0)
            AddChar(digits[--n]);
    }

    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;
};

// For the preparation step: it takes a std::string, which the handler itself must not build. Text
// longer than capacity - 1 bytes is cut, and capacity must be at least 1.
void CopyText(char* target, std::size_t capacity, const std::string& text)
{
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// write may accept only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of zero counts as failure, since repeating it could loop
// for ever.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file only: a name that exists (or a link planted there) is never written through.
int CreateNewFile(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The crash folder exists, belongs to this user and is closed to everybody else.
bool EnsureCrashFolder()
{
    struct stat st {};
    // lstat looks at the name itself and does not follow a link, so a symbolic link to a folder
    // fails the S_ISDIR test below.
    if (::lstat(statics.folder, &st) != 0) {
        // The folder is created only if it is really absent, any other error is a failure. The
        // second lstat fills st again, so a folder just made passes through the same checks as an
        // old one.
        if (errno != ENOENT || ::mkdir(statics.folder, 0700) != 0 || ::lstat(statics.folder, &st) != 0)
            return false;
    }
    // The mask 077 covers all group and other permission bits: mode 0700 passes, 0750 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day)
{
    // Moves day zero to 1 March of year 0. Years counted from March have the leap day at their
    // end, so it does not disturb the month arithmetic. Day 0 becomes 719468, which lies in era 4
    // with doe 135080, yoe 369 and doy 306; mp is then 10, and the result is 1 January 1970.
    days += 719468;
    // An era is 400 years, always 146097 days. Division rounds toward zero, so negative days are
    // shifted first to round down: day -1 belongs to era -1, not 0.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days gathered so far in the era before dividing by 365: one in each 1460
    // days, less the century years, with the last day of the era handled separately.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March on repeat a pattern of 153 days in five months; mp is 0 for March and 11
    // for February.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the calendar year is one
    // higher.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// "<folder>/v5.0.3.3233-YYYYMMDD-HHMMSS-<pid>-<tid>" from one reading of the clock, in local time as
// it was when the handler was prepared (the time zone database is out of reach here).
void BuildBaseName(CFixedText& name)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + statics.gmtOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // The remainder of a negative time is negative. For -3600, days is 0 and seconds -3600, which
    // become -1 and 82800: 23:00:00 on the day before.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);

    name.Add(statics.folder);
    name.AddChar('/');
    name.Add(kCrashVersionText);
    name.AddChar('-');
    name.AddDecimal(static_cast<unsigned long long>(year), 4);
    name.AddDecimal(month, 2);
    name.AddDecimal(day, 2);
    name.AddChar('-');
    name.AddDecimal(static_cast<unsigned long long>(seconds / 3600), 2);
    name.AddDecimal(static_cast<unsigned long long>(seconds / 60 % 60), 2);
    name.AddDecimal(static_cast<unsigned long long>(seconds % 60), 2);
    name.AddChar('-');
    // Process and thread id keep apart the names of crashes that fall within the same second;
    // CreateNewFile would refuse a name already taken.
    name.AddDecimal(static_cast<unsigned long long>(::getpid()));
    name.AddChar('-');
    name.AddDecimal(static_cast<unsigned long long>(::gettid()));
}

// info may be null; the signal and address lines are then left out. The result is true only if the
// header was written in full and the file closed without error.
bool WriteBacktraceFile(const char* path, const CCrashInfo* info)
{
    const int fd = CreateNewFile(path);
    if (fd < 0)
        return false;
    static char header[512];
    CFixedText text(header, sizeof header);
    text.Add("Kelsim Tarvik ");
    text.Add(kCrashVersionText);
    text.Add("\nProgram: ");
    text.Add(statics.modulePath);
    if (info != nullptr) {
        text.Add("\nSignal: ");
        text.AddDecimal(static_cast<unsigned>(info->signal));
        text.Add(" (code ");
        text.AddDecimal(static_cast<unsigned>(info->signalCode));
        text.Add(")\nException code: ");
        text.AddHexAlternate(info->exceptionCode);
        text.Add(" ");
        text.Add(ExceptionCodeName(info->exceptionCode));
        text.Add("\nInstruction address: ");
        text.AddAddress(info->exceptionAddress);
        text.Add("\nFault address: ");
        text.AddAddress(info->faultAddress);
    }
    text.Add("\n\nBacktrace:\n");
    // The header goes out before the stack is walked, so the facts about the signal are already in
    // the file if unwinding a damaged stack faults again.
    bool ok = WriteAll(fd, header, text.Length());
    static void* frames[128];
    // At most 128 frames are recorded. backtrace_symbols_fd writes straight to the descriptor,
    // unlike backtrace_symbols, which would return allocated memory.
    const int count = ::backtrace(frames, 128);
    if (count > 0)
        ::backtrace_symbols_fd(frames, count, fd);
    // close comes first in the expression so that it runs even when the header could not be
    // written.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// Where the interrupted code was: its instruction and stack pointers.
void ReadContext(const void* context, std::uint64_t& instruction, std::uint64_t& stack)
{
    // Zero means not known. It stays so for a null context and for processors without a branch
    // below, and CrashExceptionFilter tests for it.
    instruction = 0;
    stack = 0;
    if (context == nullptr)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    instruction = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    stack = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    instruction = static_cast<std::uint32_t>(uc->uc_mcontext.gregs[REG_EIP]);
    stack = static_cast<std::uint32_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    instruction = uc->uc_mcontext.pc;
    stack = uc->uc_mcontext.sp;
#else
    (void)uc;
#endif
}

}  // namespace

// ---- the pieces of the report ----

std::uint32_t ExceptionCodeForSignal(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        // A stack overflow and any other bad access both arrive as SIGSEGV; only the caller's flag
        // tells them apart.
        return stackOverflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        // Takes FPE_FLTINV and any code not listed, reported as an invalid floating-point
        // operation.
        default: return 0xC0000090u;
        }
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    default:
        // SIGABRT ends here. ExceptionCodeName has no entry for this code, so an abort shows the
        // number 0x40000015 with the name EXCEPTION_UNKNOWN.
        return kFatalAppExit;
    }
}

const char* ExceptionCodeName(std::uint32_t code)
{
    struct Entry {
        std::uint32_t code;
        const char* name;
    };
    static constexpr Entry names[] = {
        {0x80000001u, "EXCEPTION_GUARD_PAGE"},
        {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003u, "EXCEPTION_BREAKPOINT"},
        {0x80000004u, "EXCEPTION_SINGLE_STEP"},
        {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000008u, "EXCEPTION_INVALID_HANDLE"},
        {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
        {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    };
    for (const Entry& entry : names)
        if (entry.code == code)
            return entry.name;
    return "EXCEPTION_UNKNOWN";
}

const char* ProcessorArchitectureName(unsigned architecture)
{
    // The architecture number is the index, so the order must not change. The values 9 and 12 that
    // PrepareCrashHandler sets for AMD64 and ARM64 lie outside the table and give "Unknown".
    static constexpr const char* names[] = {
        "PROCESSOR_ARCHITECTURE_INTEL", "PROCESSOR_ARCHITECTURE_MIPS",  "PROCESSOR_ARCHITECTURE_ALPHA",
        "PROCESSOR_ARCHITECTURE_PPC",   "PROCESSOR_ARCHITECTURE_SHX",   "PROCESSOR_ARCHITECTURE_ARM",
        "PROCESSOR_ARCHITECTURE_IA64",  "PROCESSOR_ARCHITECTURE_ALPHA64",
    };
    if (architecture < 8)
        return names[architecture];
    return architecture == 0xFFFF ? "PROCESSOR_ARCHITECTURE_UNKNOWN" : "Unknown";
}

const char* ProcessorLevelName(unsigned architecture, unsigned level)
{
    if (architecture != 0)
        return "Unknown";
    switch (level) {
    case 3: return "Intel 30386";
    case 4: return "Intel 80486";
    case 5: return "Intel Pentium";
    case 6: return "Intel Pentium Pro or Pentium II";
    default: return "Unknown";
    }
}

// ---- preparation ----

void PrepareCrashHandler(const CCrashHandlerOptions& options)
{
    std::string temp = options.tempFolder;
    if (temp.empty()) {
        const char* env = ::getenv("TMPDIR");
        // Only an absolute TMPDIR is taken, so the crash folder does not depend on the working
        // directory at the time of the crash.
        temp = env != nullptr && env[0] == '/' ? env : "/tmp";
    }
    // "/tmp//" becomes "/tmp"; a lone "/" is kept.
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    // The user id in the name: the folder is per user, and nobody else's folder of that name is used.
    CopyText(statics.folder, sizeof statics.folder, temp + "/Kelsim Tarvik-" + std::to_string(::getuid()));

    char exe[sizeof statics.modulePath] = {};
    // readlink adds no NUL and returns the number of bytes stored, so the string is built from
    // that length. A failure leaves the module path empty.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    CopyText(statics.modulePath, sizeof statics.modulePath, n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : "");

    // The architecture values of the desktop platform's system information.
#if defined(__i386__)
    statics.architecture = 0;
#elif defined(__mips__)
    statics.architecture = 1;
#elif defined(__alpha__)
    statics.architecture = 2;
#elif defined(__powerpc__) && !defined(__powerpc64__)
    statics.architecture = 3;
#elif defined(__arm__)
    statics.architecture = 5;
#elif defined(__ia64__)
    statics.architecture = 6;
#elif defined(__x86_64__)
    statics.architecture = 9;  // AMD64
#elif defined(__aarch64__)
    statics.architecture = 12;  // ARM64
#else
    statics.architecture = 0xFFFF;
#endif
    statics.level = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The processor family is in bits 8 to 11 of eax for leaf 1: 0x306C3 gives 6. If the leaf is
    // not supported, the level stays 0.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        statics.level = (eax >> 8) & 0xF;
#endif
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    statics.processors = processors > 0 ? static_cast<unsigned>(processors) : 1;

    utsname names {};
    if (::uname(&names) == 0) {
        unsigned parts[3] = {0, 0, 0};
        const char* p = names.release;
        // Reads up to three numbers separated by dots and stops at anything else:
        // "5.15.0-91-generic" gives 5, 15 and 0. Parts that are absent stay 0, so "6.1" gives 6,
        // 1, 0.
        for (unsigned& part : parts) {
            while (*p >= '0' && *p <= '9')
                part = part * 10 + static_cast<unsigned>(*p++ - '0');
            if (*p != '.')
                break;
            ++p;
        }
        statics.osMajor = parts[0];
        statics.osMinor = parts[1];
        statics.osBuild = parts[2];
        CopyText(statics.csdVersion, sizeof statics.csdVersion, names.version);
    }

    // The address is ours and fixed; the remaining "%s" are the file paths.
    CopyText(statics.messageReportOnly, sizeof statics.messageReportOnly,
             FormatStringId(AppStringId::idCrashReportOnly, options.supportAddress.c_str(), "%s"));
    CopyText(statics.messageBothFiles, sizeof statics.messageBothFiles,
             FormatStringId(AppStringId::idCrashBothFiles, options.supportAddress.c_str(), "%s", "%s"));

    const std::time_t now = std::time(nullptr);
    std::tm local {};
    statics.gmtOffset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;

    // The first backtrace loads the unwinder, which allocates: do it now.
    void* frames[4];
    ::backtrace(frames, 4);
    statics.prepared = true;
}

bool ArmCrashHandler()
{
    if (!statics.prepared)
        return false;
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    // The alternate stack belongs to the calling thread alone, while the sigaction calls below
    // hold for the whole process.
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = CrashExceptionFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask only the signal being served is blocked. A different fatal signal during
    // the report enters the handler again and meets the test of handling.
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // Every signal is tried even after one fails, because sigaction stands before "&& ok"; a false
    // result can thus leave some handlers installed.
    for (int signal : kFatalSignals)
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

bool InstallCrashHandler(const CCrashHandlerOptions& options)
{
    PrepareCrashHandler(options);
    return ArmCrashHandler();
}

// Points into the static buffer, so the text changes with ClearCrashMessage or the next report;
// the caller must not free it.
const char* GetCrashMessage() { return crashMessage; }
void ClearCrashMessage() { crashMessage[0] = '\0'; }
const char* GetCrashFolder() { return statics.folder; }

// ---- the crash ----

int WriteXmlCrashReport(const char* path, const CCrashInfo* info)
{
    // Large enough for the worst case: 256 characters of path and 128 of system version, each
    // growing to at most six as "&quot;", make 2304 bytes, which leaves ample room for the fixed
    // markup and the numbers.
    static char xml[4096];
    CFixedText text(xml, sizeof xml);
    text.Add("<Exception>");
    if (info != nullptr) {
        text.Add("<ExceptionRecord ModuleName=\"");
        // A path and the kernel's version text can contain markup characters and need escaping;
        // the code names and numbers are built from plain characters and do not.
        text.AddAttribute(statics.modulePath);
        text.Add("\" ExceptionCode=\"");
        text.AddHexAlternate(info->exceptionCode);
        text.Add("\" ExceptionDescription=\"");
        text.Add(ExceptionCodeName(info->exceptionCode));
        text.Add("\" ExceptionAddress=\"");
        text.AddAddress(info->exceptionAddress);
        text.Add("\"/>");
    }
    text.Add("<Processor Architecture=\"");
    text.Add(ProcessorArchitectureName(statics.architecture));
    text.Add("\" Level=\"");
    text.Add(ProcessorLevelName(statics.architecture, statics.level));
    text.Add("\" NumberOfProcessors=\"");
    text.AddDecimal(statics.processors);
    text.Add("\"/><OperatingSystem MajorVersion=\"");
    text.AddDecimal(statics.osMajor);
    text.Add("\" MinorVersion=\"");
    text.AddDecimal(statics.osMinor);
    text.Add("\" BuildNumber=\"");
    text.AddDecimal(statics.osBuild);
    text.Add("\" CSDVersion=\"");
    text.AddAttribute(statics.csdVersion);
    text.Add("\"/><Modules/></Exception>\n");

    const int fd = CreateNewFile(path);
    if (fd < 0)
        return 1;
    WriteAll(fd, xml, text.Length());
    ::close(fd);
    return 1;
}

int WriteCrashReport(const CCrashInfo* info)
{
    // Static, like the other buffers of the report, to spare the handler's stack; this is possible
    // because only one crash is served at a time.
    static char base[600];
    static char reportPath[640];
    static char backtracePath[640];
    // If the folder fails its checks, no file is created at all, and the message is still
    // composed.
    const bool folderOk = EnsureCrashFolder();

    CFixedText baseName(base, sizeof base);
    BuildBaseName(baseName);
    CFixedText report(reportPath, sizeof reportPath);
    // Both names start from the same base, so the two files of one crash can be matched, and the
    // clock is not read twice.
    report.Add(base);
    report.Add(".xml");
    CFixedText trace(backtracePath, sizeof backtracePath);
    trace.Add(base);
    trace.Add(".txt");

    // The backtrace stands where the desktop program writes its dump; the report is written either way.
    const bool traced = folderOk && WriteBacktraceFile(backtracePath, info);
    if (folderOk)
        WriteXmlCrashReport(reportPath, info);

    CFixedText message(crashMessage, sizeof crashMessage);
    // Both files are named only if the backtrace was written completely; otherwise the text with a
    // single path is used.
    if (traced)
        message.AddFormat(statics.messageBothFiles, backtracePath, reportPath);
    else
        message.AddFormat(statics.messageReportOnly, reportPath);
    return 1;
}

void CrashExceptionFilter(int signal, siginfo_t* info, void* context)
{
    // One crash at a time: a fault while writing ends the process at once.
    if (handling != 0)
        ::_exit(255);
    handling = 1;

    CCrashInfo crash;
    crash.signal = signal;
    crash.signalCode = info != nullptr ? info->si_code : 0;
    crash.faultAddress = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    std::uint64_t stackPointer = 0;
    // Must come before the overflow test, which needs the stack pointer.
    ReadContext(context, crash.exceptionAddress, stackPointer);
    // A bad access right at the stack pointer is the stack running out into its guard area.
    const std::uint64_t distance = crash.faultAddress > stackPointer ? crash.faultAddress - stackPointer
                                                                     : stackPointer - crash.faultAddress;
    // With the stack pointer at 0x7ffc1000 and a fault at 0x7ffc0ff8 the distance is 8, below
    // 65536, so it counts as an overflow. A null pointer access lies far from the stack and stays
    // an access violation. A stack pointer of 0 is unknown and proves nothing.
    const bool stackOverflow = signal == SIGSEGV && stackPointer != 0 && distance < 64 * 1024;
    crash.exceptionCode = ExceptionCodeForSignal(signal, crash.signalCode, stackOverflow);
    // When no instruction address was found, the fault address takes its place. SIGABRT is left
    // out because an abort has no faulting address to offer.
    if (crash.exceptionAddress == 0 && signal != SIGABRT)
        crash.exceptionAddress = crash.faultAddress;

    // Also fills crashMessage, so it has to run before the message is written out.
    WriteCrashReport(&crash);
    // Nothing of the program can run any more to show a box: the message goes to standard error.
    WriteAll(STDERR_FILENO, crashMessage, std::strlen(crashMessage));
    // The process then leaves through _exit, not exit, so no destructors or exit handlers run on
    // the broken state.
    WriteAll(STDERR_FILENO, "\n", 1);
    ::_exit(255);
}
