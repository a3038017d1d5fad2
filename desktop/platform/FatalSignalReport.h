#pragma once

// The Linux side of the crash handler: a handler for SIGSEGV, SIGBUS, SIGILL
// and SIGFPE that runs on an alternate signal stack, writes the stack trace to
// standard error and a report (the same lines, the registers and the memory
// map) into a private folder, and then hands the signal to the action that was
// in place before, so the process still dies by its signal. SIGABRT and
// SIGTRAP are left alone: an abort and a debugger's breakpoint are not faults.
//
// Everything the handler needs that is not async-signal-safe (the paths, the
// alternate stack, the unwinder's library) is prepared by install(); the
// handler itself only makes async-signal-safe calls, plus backtrace(), which
// is safe once its library is loaded.
namespace FatalSignalReport {

// The report's file name inside the report folder; one file, replaced by
// every report.
inline constexpr char kReportFileName[] = "orbivoice-crash.txt";

struct InstallResult {
    bool installed = false; // false when the handler was already installed
    int folderError = 0;    // errno from preparing the folder; 0 when it is ready
    int stackError = 0;     // errno from the alternate stack; 0 when it is in place
};

// Installs the handler for the whole process and gives the calling thread an
// alternate stack. `folder` is an absolute path without a trailing slash. The
// folder is created (with its missing parents) with mode 0700; an existing one
// must be a real folder (not a link) of this user and is set to mode 0700. The
// handler is installed even when the folder is unusable: the stack trace then
// goes to standard error only. Installs once; later calls change nothing.
InstallResult install(const char* folder);

// Signals are delivered to the thread that faulted, and only a thread with an
// alternate stack can report its own stack overflow. Gives the calling thread
// such a stack (kept when it already has a large enough one), released when
// the thread ends. Returns false, with errno set, when none could be set up.
bool installAlternateStackForCurrentThread();

} // namespace FatalSignalReport
