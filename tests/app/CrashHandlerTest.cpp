/*
 * Crashes child processes on purpose and checks what the crash handler leaves: an XML report, a
 * backtrace file and a message on standard error. The fixture prepares the handler in the parent,
 * so the forked child inherits the settings; the child then arms the handler and crashes. The
 * parent collects the child's output and exit status and reads the files from the temporary folder
 * that both use. The remaining tests call the report writer and the functions for codes and names
 * directly, without a crash.
 */
#include "CrashHandler.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadReport(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs crash() in a child process with the handler armed; its exit status and standard error.
struct CChildResult {
    // Keeps -1 if no child could be started. Otherwise it is the exit code, 0 to 255, or -1000
    // minus the number of the signal that killed the child, so the two cannot be confused.
    int status = -1;
    std::string standardError;
};

// A tiny pattern: 'd' one digit, 'd+' one or more, anything else itself.
bool MatchesPattern(const std::string& text, const std::string& pattern)
{
    // t moves through the text while p moves through the pattern. For "d+-d+" and "12-7", the
    // first "d+" takes "12", "-" matches itself and the second "d+" takes "7".
    std::size_t t = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == 'd') {
            const bool many = p + 1 < pattern.size() && pattern[p + 1] == '+';
            if (t >= text.size() || !std::isdigit(static_cast<unsigned char>(text[t])))
                return false;
            ++t;
            if (many) {
                // Takes as many digits as there are and never gives one back, so a pattern such as
                // "d+d" cannot match.
                while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])))
                    ++t;
                // Steps over the "+", which would otherwise be compared with the text as a
                // character of its own.
                ++p;
            }
        } else if (t >= text.size() || text[t++] != pattern[p]) {
            return false;
        }
    }
    // The whole text must be used up; characters left over after the pattern are a mismatch.
    return t == text.size();
}

int overflowDepth = 0;

// Deep enough to run out of any stack; the array keeps each frame large and real.
int Recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    overflowDepth = depth;
    // Reading frame[0] after the inner call keeps this frame in use, so the recursion cannot be
    // turned into a loop that needs no stack. The limit keeps depth + 1 from overflowing; with
    // 4096 bytes a frame, an 8 MiB stack is used up after fewer than 2048 calls.
    return depth < 0x7FFFFFFF ? Recurse(depth + 1) + frame[0] : 0;
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
CChildResult RunCrashingChild(void (*crash)())
{
    CChildResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        // Codes 3 and 4 tell a handler that could not be armed and a crash that did not happen
        // from the 255 of a handled crash. _exit skips the exit handlers and buffered output that
        // the child copied from the test process.
        if (!ArmCrashHandler())
            ::_exit(3);
        crash();
        ::_exit(4);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end, or read would never report the end of the data. Reading
    // comes before waitpid because a child blocked on a full pipe could not exit.
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.standardError.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    return result;
}

class CrashHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must run before the fork, since the child only gets a copy of what is set up by
        // then.
        CCrashHandlerOptions options;
        options.tempFolder = temp.Path();
        options.supportAddress = "help@example.org";
        PrepareCrashHandler(options);
        folder = temp.Path() + "/Kelsim Tarvik-" + std::to_string(::getuid());
        // A failed ASSERT here also skips the test body, whose file lookups all depend on this
        // folder.
        ASSERT_EQ(std::string(GetCrashFolder()), folder);
    }

    std::vector<std::string> FilesWithExtension(const std::string& extension)
    {
        // A folder that does not exist yet gives an empty list, where the iterator alone would
        // throw.
        std::vector<std::string> files;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().extension() == extension)
                    files.push_back(entry.path().string());
        return files;
    }

    // The one report of the crash, checked for its layout; its ExceptionRecord.
    pugi::xml_node CheckReport(pugi::xml_document& document)
    {
        // The returned node is only a handle into document, so the caller owns the document and
        // must keep it as long as the node. The checks are EXPECTs because the function returns a
        // value.
        const std::vector<std::string> reports = FilesWithExtension(".xml");
        EXPECT_EQ(reports.size(), 1u);
        // On an empty node pugixml returns empty attribute values, so the caller's comparisons
        // fail without a crash.
        if (reports.empty())
            return {};
        const std::string name = std::filesystem::path(reports[0]).filename().string();
        // After the version come eight digits, six digits and two numbers of any length.
        EXPECT_TRUE(MatchesPattern(name, "v5.0.3.3233-dddddddd-dddddd-d+-d+.xml")) << name;
        // The report folder must be open to its owner alone, mode 0700; the mask leaves out the
        // set-id and sticky bits.
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        const pugi::xml_parse_result parsed = document.load_file(reports[0].c_str());
        EXPECT_TRUE(parsed) << parsed.description() << "\n" << ReadReport(reports[0]);
        const pugi::xml_node root = document.document_element();
        EXPECT_STREQ(root.name(), "Exception");
        std::vector<std::string> children;
        for (pugi::xml_node child : root.children())
            children.push_back(child.name());
        // Comparing the whole list checks the order of the elements and that there are no others.
        EXPECT_EQ(children, (std::vector<std::string>{"ExceptionRecord", "Processor", "OperatingSystem", "Modules"}));
        const pugi::xml_node processor = root.child("Processor");
        EXPECT_FALSE(std::string(processor.attribute("Architecture").value()).empty());
        EXPECT_GT(processor.attribute("NumberOfProcessors").as_int(), 0);
        // Only the presence of the attribute is checked, as its value depends on the machine.
        EXPECT_TRUE(root.child("OperatingSystem").attribute("MajorVersion"));
        return root.child("ExceptionRecord");
    }

    CTempFolder temp;
    std::string folder;
};

TEST_F(CrashHandler, ABadAccessLeavesAReportAndABacktrace)
{
    const CChildResult child = RunCrashingChild([] {
        // A page nobody may touch: a real fault, which no sanitizer check catches first.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    });
    // The system keeps the low eight bits of the exit code, so -1 arrives as 255. A child killed
    // by SIGSEGV itself would give -1011.
    EXPECT_EQ(child.status, 255);  // exit code -1

    pugi::xml_document document;
    const pugi::xml_node record = CheckReport(document);
    EXPECT_STREQ(record.attribute("ExceptionCode").value(), "0xc0000005");
    EXPECT_STREQ(record.attribute("ExceptionDescription").value(), "EXCEPTION_ACCESS_VIOLATION");
    // Addresses at the full width of a pointer, never cut to 32 bits.
    const std::string address = record.attribute("ExceptionAddress").value();
    // With 8-byte pointers this is 18 characters; an address cut to 32 bits would have only 10.
    EXPECT_EQ(address.size(), 2 + sizeof(void*) * 2) << address;
    EXPECT_EQ(address.substr(0, 2), "0x");
    EXPECT_EQ(address.find_first_not_of("0123456789abcdef", 2), std::string::npos) << address;
    // The faulting instruction is in the lambda above, so the module has to be the test program.
    EXPECT_NE(std::string(record.attribute("ModuleName").value()).find("tests_app"), std::string::npos);

    const std::vector<std::string> traces = FilesWithExtension(".txt");
    ASSERT_EQ(traces.size(), 1u);
    const std::string trace = ReadReport(traces[0]);
    EXPECT_NE(trace.find("Signal: 11"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Backtrace:\n"), std::string::npos);
    // The heading is 11 characters long, so at least 10 more must follow it.
    EXPECT_GT(trace.size(), trace.find("Backtrace:\n") + 20);  // frames follow

    // The message names both files and the support address.
    const std::string report = FilesWithExtension(".xml")[0];
    EXPECT_NE(child.standardError.find("Kelsim support (help@example.org)"), std::string::npos) << child.standardError;
    EXPECT_NE(child.standardError.find("crash dump file " + traces[0] + " and report file " + report + "."),
              std::string::npos)
        << child.standardError;
}

TEST_F(CrashHandler, AStackOverflowIsReportedFromTheHandlersOwnStack)
{
    // Once the stack is used up, a handler that ran on it could not start; the system would kill
    // the child and the status would be -1011, not 255.
    const CChildResult child = RunCrashingChild([] { Recurse(0); });
    EXPECT_EQ(child.status, 255);
    pugi::xml_document document;
    const pugi::xml_node record = CheckReport(document);
    // An overflow arrives as SIGSEGV too, so the handler has to tell it from an ordinary bad
    // access.
    EXPECT_STREQ(record.attribute("ExceptionDescription").value(), "EXCEPTION_STACK_OVERFLOW");
}

TEST_F(CrashHandler, AnAbortIsAnUnknownException)
{
    const CChildResult child = RunCrashingChild([] { std::abort(); });
    EXPECT_EQ(child.status, 255);
    pugi::xml_document document;
    const pugi::xml_node record = CheckReport(document);
    EXPECT_STREQ(record.attribute("ExceptionCode").value(), "0x40000015");
    EXPECT_STREQ(record.attribute("ExceptionDescription").value(), "EXCEPTION_UNKNOWN");
}

TEST_F(CrashHandler, AReportWithoutExceptionInformationAndExistingNames)
{
    // No crash runs in this test, so it creates the folder itself.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/report.xml";
    // Without exception information the report is still written and returns 1; it leaves out
    // ExceptionRecord but keeps the modules.
    EXPECT_EQ(WriteXmlCrashReport(path.c_str(), nullptr), 1);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    EXPECT_FALSE(document.document_element().child("ExceptionRecord"));
    EXPECT_TRUE(document.document_element().child("Modules"));

    // An existing file (or a link planted under the name) is never written through.
    std::ofstream(folder + "/target.txt") << "keep";
    std::filesystem::create_symlink(folder + "/target.txt", folder + "/planted.xml");
    // An ordinary open for writing would follow the link and overwrite target.txt. The return
    // value is not checked, because what counts is that "keep" survives.
    WriteXmlCrashReport((folder + "/planted.xml").c_str(), nullptr);
    EXPECT_EQ(ReadReport(folder + "/target.txt"), "keep");
}

TEST(CrashReportFields, CodesNamesAndLevels)
{
    struct SignalCase {
        int signal;
        int code;
        bool overflow;
        const char* name;
    };
    // The first two rows differ only in the overflow flag, which alone changes the name. Several
    // signals also give different names depending on the second value, as SIGFPE does for integer
    // and floating-point errors.
    const SignalCase cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_MAPERR, true, "EXCEPTION_STACK_OVERFLOW"},
        {SIGBUS, BUS_ADRALN, false, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, false, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGILL, ILL_ILLOPC, false, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, false, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, false, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, false, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, false, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTINV, false, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGTRAP, TRAP_BRKPT, false, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, false, "EXCEPTION_SINGLE_STEP"},
        {SIGABRT, 0, false, "EXCEPTION_UNKNOWN"},
    };
    // The code goes straight into the name lookup, so a wrong name can come from either of the two
    // functions.
    for (const SignalCase& c : cases)
        EXPECT_STREQ(ExceptionCodeName(ExceptionCodeForSignal(c.signal, c.code, c.overflow)), c.name)
            << c.signal << "/" << c.code;

    EXPECT_STREQ(ProcessorArchitectureName(0), "PROCESSOR_ARCHITECTURE_INTEL");
    EXPECT_STREQ(ProcessorArchitectureName(7), "PROCESSOR_ARCHITECTURE_ALPHA64");
    // 0xFFFF has a name of its own, while a number the function does not know gives plain
    // "Unknown".
    EXPECT_STREQ(ProcessorArchitectureName(0xFFFF), "PROCESSOR_ARCHITECTURE_UNKNOWN");
    EXPECT_STREQ(ProcessorArchitectureName(9), "Unknown");
    EXPECT_STREQ(ProcessorLevelName(0, 3), "Intel 30386");
    EXPECT_STREQ(ProcessorLevelName(0, 6), "Intel Pentium Pro or Pentium II");
    EXPECT_STREQ(ProcessorLevelName(0, 15), "Unknown");
    // The level is read together with the architecture: 6 has a name under architecture 0 but none
    // under 5.
    EXPECT_STREQ(ProcessorLevelName(5, 6), "Unknown");  // not Intel
}

}  // namespace
