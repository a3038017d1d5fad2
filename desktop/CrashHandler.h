#pragma once

#include <QString>

// Leaves a trace of a fatal fault: when a thread reads or writes memory it
// may not touch, runs an illegal instruction, divides an integer by zero or
// overflows its stack, the stack trace goes to standard error and a report
// file (the stack trace, the registers and the memory map; never the
// process's memory, which holds the SIP password) is written into a private
// folder. The fault then takes its normal course: the process dies by its
// signal. An abort() or a debugger's breakpoint is not reported.
namespace CrashHandler {

// $XDG_STATE_HOME/Telvanta/crash, or ~/.local/state/Telvanta/crash when
// XDG_STATE_HOME is unset or not an absolute path.
QString defaultReportFolder();

// The report file that a crash writes into `folder` (one file, replaced by
// every report).
QString reportFilePath(const QString& folder = QString());

// Call first thing in main, on the main thread, before any other thread
// starts. Creates the report folder (mode 0700; an empty `folder` means the
// default one) and installs the handler for every thread of the process; the
// calling thread also gets the alternate stack on which a stack overflow can
// be reported. Returns false, after logging why, when the folder is unusable
// (a crash then leaves its stack trace on standard error only) or the
// alternate stack could not be set up. Installs once; a later call changes
// nothing and returns false.
bool install(const QString& folder = QString());

// Threads of our own that should report their stack overflows call this once
// at their start: faults are handled on the thread that faulted, and a thread
// whose stack is exhausted can only run the handler on an alternate stack.
// Threads that libraries start (pjsua's worker, pjmedia's media threads, Qt's)
// have none: their other faults are reported, a stack overflow there ends the
// process without a report. The stack is released when the thread ends.
bool installAlternateStackForCurrentThread();

} // namespace CrashHandler
