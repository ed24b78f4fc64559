#pragma once
// The crash handler: a fatal signal (a bad access, a stack overflow, an illegal instruction, an arithmetic
// fault, an abort from an exception nobody caught) writes an XML crash report and a plain backtrace into
// the private crash folder, writes the crash message naming both files to standard error, and ends the
// process with exit code -1 (status 255).
//
// The handler runs on a stack of its own, so that a stack overflow is still reported, and allocates
// nothing: everything it needs (the folder, the program path, the processor and system facts, the message
// texts) is gathered by PrepareCrashHandler beforehand, and the files are formatted into static buffers.
// One crash is served at a time; a second fault while writing ends the process at once.

#include "ProgramVersion.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

// The exception information of one crash: the Windows exception code the signal stands for, the
// instruction address, and the signal itself (for the backtrace file).
struct CCrashInfo {
    std::uint32_t exceptionCode = 0;
    std::uint64_t exceptionAddress = 0;
    int signal = 0;
    int signalCode = 0;
    std::uint64_t faultAddress = 0;
};

constexpr std::size_t kCrashMessageSize = 424;
constexpr const char* kCrashVersionText = ProgramVersion::crashText;

struct CCrashHandlerOptions {
    // Where the crash folder goes; empty: $TMPDIR, else /tmp.
    std::string tempFolder;
    // The support address named in the message.
    std::string supportAddress = "support@kelsim.com";
};

// Gathers what the handler needs (this allocates; call it early, on the main thread). The crash folder
// is "<temp>/Kelsim Tarvik-<uid>", created 0700 when the crash happens.
void PrepareCrashHandler(const CCrashHandlerOptions& options = {});
// Installs the handler for the fatal signals with its own alternate stack on the calling thread.
// Allocates nothing (safe right after fork). False when the handler could not be installed.
bool ArmCrashHandler();
// Both, for the program's entry point.
bool InstallCrashHandler(const CCrashHandlerOptions& options = {});

// The signal handler itself.
void CrashExceptionFilter(int signal, siginfo_t* info, void* context);
// Writes the report and the backtrace file, and sets the crash message. Returns 1.
int WriteCrashReport(const CCrashInfo* info);
// Writes the XML report to path (a new file; an existing one is left alone). info may be null: no
// ExceptionRecord then. Returns 1.
int WriteXmlCrashReport(const char* path, const CCrashInfo* info);

// The crash message: empty until a crash.
const char* GetCrashMessage();
void ClearCrashMessage();
// The crash folder chosen by PrepareCrashHandler.
const char* GetCrashFolder();

// ---- the pieces of the report ----
// The Windows exception code for a signal and its si_code; stackOverflow marks a fault in the guard area
// below the stack.
std::uint32_t ExceptionCodeForSignal(int signal, int code, bool stackOverflow);
// The code's constant name, "EXCEPTION_UNKNOWN" for other codes.
const char* ExceptionCodeName(std::uint32_t code);
// The architecture's constant name (0 to 7, 65535), "Unknown" otherwise.
const char* ProcessorArchitectureName(unsigned architecture);
// The processor level text; "Unknown" for other levels and every architecture other than Intel (0).
const char* ProcessorLevelName(unsigned architecture, unsigned level);
