#include "FatalSignalReport.h"

#include "ProcessMaps.h"
#include "SignalSafeLine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace FatalSignalReport {

namespace {

struct ReportedSignal {
    int number;
    const char* name;
};

const ReportedSignal kReportedSignals[] = {
    { SIGSEGV, "SIGSEGV" },
    { SIGBUS, "SIGBUS" },
    { SIGILL, "SIGILL" },
    { SIGFPE, "SIGFPE" },
};
constexpr int kReportedSignalCount = sizeof(kReportedSignals) / sizeof(kReportedSignals[0]);

constexpr int kMaxFrames = 32;
// Room for the handler's buffers (a few paths and lines) and the unwinder.
constexpr std::size_t kHandlerStackRoom = 128 * 1024;
// A second thread that faults while the report is written waits at most this
// long before its signal takes its course (which ends the process).
constexpr int kReportWaitSteps = 1000;
constexpr long kReportWaitStepNanoseconds = 10 * 1000 * 1000;

// Set once by install(), before the handler can run; read-only afterwards.
char g_folder[PATH_MAX];
char g_reportPath[PATH_MAX];
struct sigaction g_previousActions[kReportedSignalCount];

std::atomic<bool> g_installed { false };
// Held by the thread that writes the report file.
std::atomic<bool> g_reportBusy { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

int slotOf(int signal)
{
    for (int i = 0; i < kReportedSignalCount; ++i)
        if (kReportedSignals[i].number == signal)
            return i;
    return -1;
}

// Creates the folder and its missing parents with mode 0700 and opens it
// without following a link. Returns the folder's descriptor, or -1 with errno
// set when it is not a folder of this user. Async-signal-safe.
int openPrivateFolder(const char* path)
{
    char prefix[PATH_MAX];
    std::size_t length = 0;
    for (; path[length] && length < PATH_MAX - 1; ++length) {
        if (path[length] == '/' && length > 0) {
            prefix[length] = '\0';
            ::mkdir(prefix, 0700); // an existing parent is fine; failures show below
        }
        prefix[length] = path[length];
    }
    ::mkdir(path, 0700);

    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Replaces the report file: created with mode 0600, never through a link, and
// only ever a regular file of this user. Returns -1 when that is not possible.
// Async-signal-safe.
int openReportFile()
{
    const int folder = openPrivateFolder(g_folder);
    if (folder < 0)
        return -1;
    // O_NONBLOCK: a FIFO planted at the path must not block the handler.
    const int fd = ::openat(folder, kReportFileName,
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(folder);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uintptr_t crashAddress(const siginfo_t* info, const void* context)
{
#if defined(__x86_64__)
    (void)info;
    const auto* user = static_cast<const ucontext_t*>(context);
    return static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
    return reinterpret_cast<std::uintptr_t>(info->si_addr);
#endif
}

void writeRegisters(int fd, const void* context)
{
    SignalSafeLine line;
    line.text("Registers:\n").writeTo(fd);
#if defined(__x86_64__)
    const auto* user = static_cast<const ucontext_t*>(context);
    const greg_t* regs = user->uc_mcontext.gregs;
    struct Register {
        const char* name;
        int index;
    };
    static const Register kRows[][4] = {
        { { "rax", REG_RAX }, { "rbx", REG_RBX }, { "rcx", REG_RCX }, { "rdx", REG_RDX } },
        { { "rsi", REG_RSI }, { "rdi", REG_RDI }, { "rbp", REG_RBP }, { "rsp", REG_RSP } },
        { { "r8", REG_R8 }, { "r9", REG_R9 }, { "r10", REG_R10 }, { "r11", REG_R11 } },
        { { "r12", REG_R12 }, { "r13", REG_R13 }, { "r14", REG_R14 }, { "r15", REG_R15 } },
        { { "rip", REG_RIP }, { "eflags", REG_EFL }, { "err", REG_ERR }, { "trapno", REG_TRAPNO } },
    };
    for (const auto& row : kRows) {
        line.clear();
        for (const Register& reg : row)
            line.text("  ").text(reg.name).text(" ").hex64(static_cast<unsigned long long>(regs[reg.index]));
        line.text("\n").writeTo(fd);
    }
#else
    (void)context;
    line.clear();
    line.text("  (not recorded on this processor)\n").writeTo(fd);
#endif
}

// Writes the report: the stack trace to standard error and, when `reportFd`
// is open, the same lines followed by the signal's details, the registers and
// the memory map into the file.
void writeReport(int signal, const char* name, const siginfo_t* info, const void* context, int reportFd)
{
    const std::uintptr_t address = crashAddress(info, context);
    SignalSafeLine line;

    SignalSafeLine::writeAll(STDERR_FILENO, "\n", 1);
    line.text("*** CRASH on thread ").decimal(static_cast<unsigned long>(::gettid()));
    line.text(": signal ").decimal(static_cast<unsigned>(signal)).text(" (").text(name).text(") at ");
    line.pointer(address).text(" ***\n").writeTo(STDERR_FILENO, reportFd);

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    line.clear();
    line.text("Stack frames (").decimal(static_cast<unsigned>(count)).text("):\n").writeTo(STDERR_FILENO, reportFd);

    ProcessMaps::Module module;
    for (int i = 0; i < count; ++i) {
        const auto frame = reinterpret_cast<std::uintptr_t>(frames[i]);
        const bool found = ProcessMaps::findModule(frame, module);
        line.clear();
        line.text("  [").decimal(static_cast<unsigned>(i)).text("] ").pointer(frame);
        line.text(" (").text(ProcessMaps::fileName(module.path)).text("+");
        line.hexUpper(found ? frame - module.base : 0).text(")\n").writeTo(STDERR_FILENO, reportFd);
    }

    if (ProcessMaps::findModule(address, module)) {
        line.clear();
        line.text("Crash in module: ").text(module.path).text("\n").writeTo(STDERR_FILENO, reportFd);
        line.clear();
        line.text("Module base: ").pointer(module.base).text(", offset: ").hexUpper(address - module.base);
        line.text("\n").writeTo(STDERR_FILENO, reportFd);
    }

    if (reportFd < 0)
        return;
    line.clear();
    line.text("Signal: ").decimal(static_cast<unsigned>(signal)).text(" (").text(name).text("), code ");
    line.signedDecimal(info->si_code).text(", fault address ");
    line.pointer(reinterpret_cast<std::uintptr_t>(info->si_addr)).text("\n").writeTo(reportFd);
    writeRegisters(reportFd, context);
    line.clear();
    line.text("Memory map:\n").writeTo(reportFd);
    ProcessMaps::copyTo(reportFd);
}

void waitForOtherReport()
{
    const timespec step { 0, kReportWaitStepNanoseconds };
    for (int i = 0; i < kReportWaitSteps && g_reportBusy.load(); ++i)
        ::nanosleep(&step, nullptr);
}

// Does what the action before ours would have done. Taking the default
// action again means: a fault returns to the faulting instruction, which
// faults once more and now ends the process by the signal; a signal that was
// sent (kill, raise) is sent again, to arrive when the handler returns.
void chainToPreviousAction(int slot, int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_previousActions[slot];
    const bool sent = info->si_code <= 0;
    if (previous.sa_handler == SIG_IGN) {
        if (sent)
            return; // stays ignored, as before; the kernel never ignores a fault
    } else if (previous.sa_handler != SIG_DFL) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
        return;
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    if (sent)
        ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const int slot = slotOf(signal);
    if (slot < 0)
        return;

    // One thread writes the file; one that faults meanwhile writes its stack
    // trace to standard error only, and waits so as not to end the process
    // before the report is complete.
    const bool ownsReport = !g_reportBusy.exchange(true);
    const int reportFd = ownsReport ? openReportFile() : -1;
    writeReport(signal, kReportedSignals[slot].name, info, context, reportFd);
    if (reportFd >= 0) {
        ::close(reportFd);
        SignalSafeLine line;
        line.text("Crash report: ").text(g_reportPath).text("\n").writeTo(STDERR_FILENO);
    }
    if (ownsReport)
        g_reportBusy.store(false);
    else
        waitForOtherReport();

    chainToPreviousAction(slot, signal, info, context);
    errno = savedErrno;
}

std::size_t pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t alternateStackSize()
{
    std::size_t minimum = MINSIGSTKSZ;
#ifdef _SC_SIGSTKSZ
    // What the kernel needs for a signal frame with this processor's state.
    const long needed = ::sysconf(_SC_SIGSTKSZ);
    if (needed > 0)
        minimum = static_cast<std::size_t>(needed);
#endif
    const std::size_t page = pageSize();
    return (minimum + kHandlerStackRoom + page - 1) / page * page;
}

bool hasAlternateStack(std::size_t size)
{
    stack_t current {};
    return ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= size;
}

// A stack with an inaccessible page below it, so that a handler that runs
// out of room faults instead of writing over other memory.
void* mapStack(std::size_t size)
{
    const std::size_t guard = pageSize();
    void* mapping = ::mmap(nullptr, size + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                           -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    if (::mprotect(mapping, guard, PROT_NONE) != 0) {
        const int error = errno;
        ::munmap(mapping, size + guard);
        errno = error;
        return nullptr;
    }
    return static_cast<char*>(mapping) + guard;
}

void unmapStack(void* stack, std::size_t size)
{
    const std::size_t guard = pageSize();
    ::munmap(static_cast<char*>(stack) - guard, size + guard);
}

bool useStack(void* stack, std::size_t size)
{
    stack_t alternate {};
    alternate.ss_sp = stack;
    alternate.ss_size = size;
    alternate.ss_flags = 0;
    return ::sigaltstack(&alternate, nullptr) == 0;
}

// The alternate stack of a thread other than the installing one, given back
// when the thread ends.
class ThreadAlternateStack {
public:
    ~ThreadAlternateStack()
    {
        if (!stack_)
            return;
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == stack_) {
            stack_t off {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        unmapStack(stack_, size_);
    }

    bool install()
    {
        const std::size_t size = alternateStackSize();
        if (hasAlternateStack(size))
            return true;
        void* stack = mapStack(size);
        if (!stack)
            return false;
        if (!useStack(stack, size)) {
            const int error = errno;
            unmapStack(stack, size);
            errno = error;
            return false;
        }
        if (stack_)
            unmapStack(stack_, size_); // an earlier one of ours that was replaced meanwhile
        stack_ = stack;
        size_ = size;
        return true;
    }

private:
    void* stack_ = nullptr;
    std::size_t size_ = 0;
};

// The installing thread's stack is never given back: the handler stays
// active until the very end of the process, static destructors included.
int installProcessAlternateStack()
{
    const std::size_t size = alternateStackSize();
    if (hasAlternateStack(size))
        return 0;
    void* stack = mapStack(size);
    if (!stack)
        return errno;
    if (!useStack(stack, size)) {
        const int error = errno;
        unmapStack(stack, size);
        return error;
    }
    return 0;
}

bool copyText(char* target, const char* first, const char* second, const char* third)
{
    std::size_t length = 0;
    const char* const parts[] = { first, second, third };
    for (const char* part : parts)
        for (; *part; ++part) {
            if (length >= PATH_MAX - 1)
                return false;
            target[length++] = *part;
        }
    target[length] = '\0';
    return true;
}

} // namespace

InstallResult install(const char* folder)
{
    InstallResult result;
    if (g_installed.exchange(true))
        return result;
    result.installed = true;

    if (!copyText(g_folder, folder, "", "") || !copyText(g_reportPath, folder, "/", kReportFileName)) {
        // A path the handler cannot hold: no folder, stderr only.
        g_folder[0] = '\0';
        result.folderError = ENAMETOOLONG;
    } else {
        const int fd = openPrivateFolder(g_folder);
        if (fd < 0)
            result.folderError = errno;
        else
            ::close(fd);
    }

    // backtrace() loads the unwinder's library on its first call, which
    // allocates; the map reader resolves its calls once here as well.
    void* frames[2];
    ::backtrace(frames, 2);
    ProcessMaps::Module module;
    ProcessMaps::findModule(reinterpret_cast<std::uintptr_t>(&install), module);

    result.stackError = installProcessAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the handler ends the process at once instead of nesting.
    sigemptyset(&action.sa_mask);
    for (const ReportedSignal& reported : kReportedSignals)
        sigaddset(&action.sa_mask, reported.number);
    for (int i = 0; i < kReportedSignalCount; ++i)
        ::sigaction(kReportedSignals[i].number, &action, &g_previousActions[i]);
    return result;
}

bool installAlternateStackForCurrentThread()
{
    thread_local ThreadAlternateStack stack;
    return stack.install();
}

} // namespace FatalSignalReport
