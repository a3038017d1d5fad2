// The crash handler in forked children that really crash: each child installs
// the handler with a report folder in a temporary folder, faults, and the
// parent checks how it died, what it wrote to standard error and the report.

#include "CrashHandler.h"
#include "platform/ProcessMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// --- What the children do -------------------------------------------------

// Tells the parent which thread is about to fault.
void announceThread()
{
    // Printed with the kernel thread id, so the parent can match it with the thread number in the
    // crash header.
    std::fprintf(stderr, "crasher thread %d\n", static_cast<int>(::gettid()));
}

// noinline keeps each crashing function as its own frame, with its faulting instruction inside
// this program.
[[gnu::noinline]] void dereferenceNull()
{
    announceThread();
    volatile int* volatile pointer = nullptr; // volatile: the compiler must not see the null
    *pointer = 1;
}

[[gnu::noinline]] void executeIllegalInstruction()
{
    announceThread();
    // __builtin_trap emits an instruction the processor rejects, so the child gets SIGILL.
    __builtin_trap();
}

[[gnu::noinline]] void divideByZero()
{
    announceThread();
    // Both operands volatile: 1 / x alone is folded into a comparison.
    volatile int dividend = 7;
    volatile int zero = 0;
    // Integer division by zero raises SIGFPE at the divide instruction.
    volatile int result = dividend / zero;
    (void)result;
}

// This flag is never set. Being volatile, it is read on every call, so the compiler cannot prove
// the recursion endless.
volatile int g_stopRecursion = 0;

[[gnu::noinline]] int recurse(int depth)
{
    // Each call puts 256 bytes on the stack, and writing into the array keeps it from being
    // dropped.
    volatile char frame[256];
    frame[depth % 256] = static_cast<char>(depth);
    if (g_stopRecursion)
        return frame[0];
    // Adding after the call keeps it from being a tail call, so every level stays on the stack
    // until the 8 MiB limit set in the child is hit.
    return recurse(depth + 1) + frame[(depth + 1) % 256];
}

void overflowStack()
{
    announceThread();
    recurse(0);
}

// Reading a mapped page beyond the end of its file.
[[gnu::noinline]] void readBeyondFileEnd()
{
    // The memfd is empty, so the one mapped page lies wholly past the end of the file and reading
    // it raises SIGBUS.
    const int fd = ::memfd_create("empty", 0);
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    announceThread();
    (void)page[0];
}

void raiseSegv()
{
    // The signal comes from a raise() call, so the instruction at the fault address is in the C
    // library.
    announceThread();
    ::raise(SIGSEGV);
}

void nullDereferenceOnOtherThread()
{
    // The fault happens on a new thread; join() does not return because the process dies.
    std::thread([] { dereferenceNull(); }).join();
}

void overflowOnOtherThreadWithOwnStack()
{
    std::thread([] {
        // Installs an alternate signal stack for this new thread before it overflows its own
        // stack, so the handler has stack to run on.
        CrashHandler::installAlternateStackForCurrentThread();
        overflowStack();
    }).join();
}

void twoThreadsFaultTogether()
{
    // Both threads count themselves in and spin until the other has too, so the two null writes
    // happen at nearly the same moment.
    std::atomic<int> ready { 0 };
    auto fault = [&ready] {
        announceThread();
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        volatile int* volatile pointer = nullptr;
        *pointer = 1;
    };
    std::thread first(fault);
    std::thread second(fault);
    first.join();
    second.join();
}

// Abort, and the breakpoint trap below, are the signals the handler is expected to let through
// without a report.
void callAbort()
{
    std::abort();
}

void raiseTrap()
{
    ::raise(SIGTRAP);
}

// --- Running a child --------------------------------------------------------

constexpr int kSurvivedExitCode = 3;

// The child's wait status and everything it wrote to standard error.
struct CrashRun {
    int status = 0;
    QString errorOutput;

    // Turns the wait status into text for failure messages, followed by the child's standard
    // error.
    QString describe() const
    {
        QString how;
        if (WIFSIGNALED(status))
            how = QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
        else if (WIFEXITED(status))
            how = QStringLiteral("exited with %1").arg(WEXITSTATUS(status));
        return how + QStringLiteral("; standard error:\n") + errorOutput;
    }
    // True only when the child was ended by the given signal, not when it exited.
    bool diedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Forks a child that installs the handler for `folder` and calls `crash`;
// `prepare` runs in the child before the handler is installed. Collects the
// child's standard error until it ends; a child that hangs is killed.
CrashRun runCrasher(const QString& folder, void (*crash)(), const std::function<void()>& prepare = {})
{
    // O_CLOEXEC keeps the pipe out of any program the parent later executes; dup2 gives the
    // child's standard error a copy without that flag.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return { -1, QStringLiteral("pipe failed") };
    const pid_t child = ::fork();
    // In the child, standard error now goes into the pipe.
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        // A fresh process: default actions, no core files, an ordinary stack
        // limit, and a umask that would leave every file open to everyone.
        for (const int signal : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP })
            ::signal(signal, SIG_DFL);
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit stack {};
        ::getrlimit(RLIMIT_STACK, &stack);
        // An unlimited or very large stack is cut to 8 MiB so the overflow cases end quickly; a
        // smaller limit is left as it is.
        if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > 8 * 1024 * 1024) {
            stack.rlim_cur = 8 * 1024 * 1024;
            ::setrlimit(RLIMIT_STACK, &stack);
        }
        ::umask(0);
        // prepare runs before install, so anything it sets up, such as a signal action, is already
        // in place when the handler is installed.
        if (prepare)
            prepare();
        CrashHandler::install(folder);
        // If crash() returns, the child exits with kSurvivedExitCode, which no test expects. _exit
        // skips the exit handlers and destructors the child copied from the parent.
        crash();
        ::_exit(kSurvivedExitCode);
    }
    ::close(pipeFds[1]);

    // The parent has closed its own write end, so read() sees end of file once every copy held by
    // the child is gone.
    CrashRun run;
    QByteArray output;
    // Reads until end of file or a 60-second deadline; each poll waits at most the time left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waitFor { pipeFds[0], POLLIN, 0 };
        const int ready = ::poll(&waitFor, 1, static_cast<int>(left.count()));
        // A signal interrupting poll or read leads to a retry, and a poll that times out loops
        // back to the deadline check.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(pipeFds[0], chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        // read() returns 0 once every copy of the write end is closed, which ends collection; an
        // error ends it too.
        if (got <= 0)
            break;
        output.append(chunk, static_cast<int>(got));
    }
    ::close(pipeFds[0]);
    // A hung child is killed before waitpid, so the wait does not hang on it.
    if (timedOut)
        ::kill(child, SIGKILL);
    ::waitpid(child, &run.status, 0);
    run.errorOutput = QString::fromLocal8Bit(output);
    if (timedOut)
        run.errorOutput += QStringLiteral("\n(child hung and was killed)");
    return run;
}

// --- Reading what a child left ---------------------------------------------

QString testExecutable()
{
    // The /proc/self/exe link points at the running test binary, giving its full path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// lstat reports a symbolic link itself, not its target. The mask keeps the permission bits
// together with setuid, setgid and sticky, and 0 means the path is missing.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Empty when the file cannot be opened.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

// Group 1 captures the thread number and group 2 the fault address in lowercase hex; callers add
// anchors where they need the whole line.
QString headerPattern(int signal, const char* name)
{
    return QStringLiteral(R"(\*\*\* CRASH on thread (\d+): signal %1 \(%2\) at 0x([0-9a-f]+) \*\*\*)")
        .arg(signal)
        .arg(QLatin1String(name));
}

// Thread ids in the order announceThread printed them.
QStringList announcedThreads(const QString& errorOutput)
{
    QStringList ids;
    auto matches = QRegularExpression(QStringLiteral(R"(crasher thread (\d+))")).globalMatch(errorOutput);
    while (matches.hasNext())
        ids << matches.next().captured(1);
    return ids;
}

// The crash report's lines on standard error: from the header up to the line
// that names the report file.
QStringList stackTraceOnStandardError(const QString& errorOutput)
{
    // Lines starting with "crasher thread" also close the block, so an announcement printed
    // between traces is left out.
    const QStringList lines = errorOutput.split(QLatin1Char('\n'));
    QStringList trace;
    bool inside = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("*** CRASH")))
            inside = true;
        else if (line.startsWith(QLatin1String("Crash report: ")) || line.startsWith(QLatin1String("crasher thread")))
            inside = false;
        if (inside)
            trace << line;
    }
    return trace;
}

struct Frame {
    quint64 address = 0;
    QString module;
    quint64 offset = 0;
};

// Parses "Stack frames (n):" and its n lines; fails the test on a bad line.
QList<Frame> parseFrames(const QStringList& lines, int& next)
{
    QList<Frame> frames;
    const auto count = QRegularExpression(QStringLiteral(R"(^Stack frames \((\d+)\):$)")).match(lines.value(next));
    EXPECT_TRUE(count.hasMatch()) << lines.value(next).toStdString();
    // Without a count line no frames are read, and next stays where it was.
    if (!count.hasMatch())
        return frames;
    ++next;
    const QRegularExpression framePattern(QStringLiteral(R"(^  \[(\d+)\] 0x([0-9a-f]+) \((.*)\+0x([0-9A-F]+)\)$)"));
    // Example: "Stack frames (3):" expects three lines numbered [0] to [2], each with an address
    // in lowercase hex and a module name with an offset in uppercase hex. next ends on the line
    // after the last frame.
    for (int i = 0; i < count.captured(1).toInt(); ++i, ++next) {
        const auto frame = framePattern.match(lines.value(next));
        EXPECT_TRUE(frame.hasMatch()) << lines.value(next).toStdString();
        EXPECT_EQ(frame.captured(1).toInt(), i);
        frames.append({ frame.captured(2).toULongLong(nullptr, 16), frame.captured(3),
                        frame.captured(4).toULongLong(nullptr, 16) });
    }
    return frames;
}

// Each test gets a fresh temporary root; the report folder is a nested path under it that does not
// exist yet.
class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString folder() const { return root_.path() + QStringLiteral("/state/Telvanta/crash"); }
    // Adds the report file name to the test's folder.
    QString reportPath() const { return CrashHandler::reportFilePath(folder()); }

    QTemporaryDir root_;
};

// --- Faults that are reported ----------------------------------------------

struct FaultCase {
    const char* name;
    void (*crash)();
    int signal;
    const char* signalName;
    bool faultInThisProgram; // else the faulting instruction is in the C library
    bool deepStack;          // the trace fills all 32 frames
};

// gtest prints a parameter with PrintTo in its output, so failures show the case name instead of
// raw bytes.
void PrintTo(const FaultCase& row, std::ostream* out)
{
    *out << row.name;
}

class FaultReport : public CrashHandlerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultReport, LeavesTraceAndPrivateReportThenDiesByItsSignal)
{
    const FaultCase& fault = GetParam();
    // Each case forks its own child.
    const CrashRun run = runCrasher(folder(), fault.crash);
    ASSERT_TRUE(run.diedBy(fault.signal)) << run.describe().toStdString();

    // Standard error: the header of the thread that faulted, then the trace,
    // then where the report is.
    const QStringList threads = announcedThreads(run.errorOutput);
    // Exactly one thread announced itself, so the header's thread can be matched with it.
    ASSERT_EQ(threads.size(), 1) << run.describe().toStdString();
    const QStringList trace = stackTraceOnStandardError(run.errorOutput);
    ASSERT_FALSE(trace.isEmpty()) << run.describe().toStdString();
    const auto header = QRegularExpression(QLatin1Char('^') + headerPattern(fault.signal, fault.signalName) + QLatin1Char('$'))
                            .match(trace.first());
    ASSERT_TRUE(header.hasMatch()) << run.describe().toStdString();
    EXPECT_EQ(header.captured(1), threads.first());
    // The header's address is the faulting instruction, checked below against the frames, the
    // module base and rip.
    const quint64 crashAddress = header.captured(2).toULongLong(nullptr, 16);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("\nCrash report: ") + reportPath() + QLatin1Char('\n')))
        << run.describe().toStdString();

    // The report: private, and its first lines are exactly the trace.
    EXPECT_EQ(modeOf(folder()), 0700u);
    // The folder is 0700 and the report 0600 even though the child ran with umask 0.
    EXPECT_EQ(modeOf(reportPath()), 0600u);
    const QStringList report = readAll(reportPath()).split(QLatin1Char('\n'));
    ASSERT_GT(report.size(), trace.size()) << run.describe().toStdString();
    // The trace printed on standard error is repeated line for line at the top of the report.
    EXPECT_EQ(report.mid(0, trace.size()), trace);

    // Entry 0 of the report is the header, so the frame count comes next.
    int next = 1;
    const QList<Frame> frames = parseFrames(report, next);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_LE(frames.size(), 32);
    // A stack overflow leaves more frames than fit, so its trace is cut at 32.
    if (fault.deepStack) {
        EXPECT_EQ(frames.size(), 32);
    }
    const QString executable = testExecutable();
    bool sawFaultingInstruction = false;
    bool sawThisProgram = false;
    for (const Frame& frame : frames) {
        sawFaultingInstruction |= frame.address == crashAddress;
        // Frames give only the module's file name, so the executable is compared by its file name.
        sawThisProgram |= frame.module == QFileInfo(executable).fileName();
    }
    EXPECT_TRUE(sawFaultingInstruction) << "the trace does not pass through the faulting instruction";
    EXPECT_TRUE(sawThisProgram) << "no frame in " << executable.toStdString();

    // The module lines name the file that holds the faulting instruction.
    const auto crashModule = QRegularExpression(QStringLiteral("^Crash in module: (.+)$")).match(report.value(next));
    ASSERT_TRUE(crashModule.hasMatch()) << report.value(next).toStdString();
    // Only the raise case faults inside the C library; every other case names the test binary by
    // its full path.
    if (fault.faultInThisProgram)
        EXPECT_EQ(crashModule.captured(1), executable);
    else
        EXPECT_TRUE(QFileInfo(crashModule.captured(1)).fileName().startsWith(QLatin1String("libc")))
            << crashModule.captured(1).toStdString();
    const auto base = QRegularExpression(QStringLiteral(R"(^Module base: 0x([0-9a-f]+), offset: 0x([0-9A-F]+)$)"))
                          .match(report.value(next + 1));
    ASSERT_TRUE(base.hasMatch()) << report.value(next + 1).toStdString();
    const quint64 moduleBase = base.captured(1).toULongLong(nullptr, 16);
    // Example: a base of 0x400000 and an offset of 0x1A2B put the fault at 0x401a2b, which must
    // equal the header address.
    EXPECT_EQ(moduleBase + base.captured(2).toULongLong(nullptr, 16), crashAddress);
    next += 2;
    // After the two module lines, next has walked exactly the trace: header, count line, frames
    // and module lines.
    EXPECT_EQ(next, trace.size());

    // Then what replaces a memory dump: the signal, the registers, the map.
    EXPECT_TRUE(report.value(next).startsWith(QStringLiteral("Signal: %1 (%2), code ").arg(fault.signal).arg(QLatin1String(fault.signalName))))
        << report.value(next).toStdString();
    // Four register lines follow the heading, so rip sits six lines after the signal line.
    EXPECT_EQ(report.value(next + 1), QLatin1String("Registers:"));
    const auto rip = QRegularExpression(QStringLiteral(R"(^  rip 0x([0-9a-f]{16}) )")).match(report.value(next + 6));
    ASSERT_TRUE(rip.hasMatch()) << report.value(next + 6).toStdString();
    EXPECT_EQ(rip.captured(1).toULongLong(nullptr, 16), crashAddress);
    EXPECT_EQ(report.value(next + 7), QLatin1String("Memory map:"));
    // The module's mapping line starts with its base in lowercase hex and a dash, and it ends with
    // the module path.
    const QString baseMapping = QStringLiteral("%1-").arg(moduleBase, 0, 16);
    bool mapHasModule = false;
    for (int i = next + 8; i < report.size(); ++i)
        mapHasModule |= report[i].startsWith(baseMapping) && report[i].endsWith(crashModule.captured(1));
    EXPECT_TRUE(mapHasModule) << "the memory map has no mapping of the crashing module at its base";
    // Splitting on newlines leaves an empty last item only when the file ends with a newline.
    EXPECT_TRUE(report.last().isEmpty()) << "the report does not end with a complete line";
}

// Each case's name becomes its test name; deepStack is set only for the two overflow cases.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultReport,
    ::testing::Values(
        FaultCase { "NullDereference", dereferenceNull, SIGSEGV, "SIGSEGV", true, false },
        FaultCase { "IllegalInstruction", executeIllegalInstruction, SIGILL, "SIGILL", true, false },
        FaultCase { "IntegerDivisionByZero", divideByZero, SIGFPE, "SIGFPE", true, false },
        FaultCase { "StackOverflow", overflowStack, SIGSEGV, "SIGSEGV", true, true },
        FaultCase { "ReadBeyondMappedFileEnd", readBeyondFileEnd, SIGBUS, "SIGBUS", true, false },
        FaultCase { "SignalSentByRaise", raiseSegv, SIGSEGV, "SIGSEGV", false, false },
        FaultCase { "NullDereferenceOnOtherThread", nullDereferenceOnOtherThread, SIGSEGV, "SIGSEGV", true, false },
        FaultCase { "StackOverflowOnThreadWithOwnStack", overflowOnOtherThreadWithOwnStack, SIGSEGV, "SIGSEGV", true,
                    true }),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// --- Signals that pass through ---------------------------------------------

struct PassThroughCase {
    const char* name;
    void (*crash)();
    int signal;
};

void PrintTo(const PassThroughCase& row, std::ostream* out)
{
    *out << row.name;
}

class PassThrough : public CrashHandlerTest, public ::testing::WithParamInterface<PassThroughCase> {};

TEST_P(PassThrough, LeavesNoReport)
{
    // Abort and a breakpoint trap reach their default action: the child dies by them, with no
    // header on standard error and no report file.
    const CrashRun run = runCrasher(folder(), GetParam().crash);
    EXPECT_TRUE(run.diedBy(GetParam().signal)) << run.describe().toStdString();
    EXPECT_FALSE(run.errorOutput.contains(QLatin1String("*** CRASH"))) << run.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(reportPath()));
}

INSTANTIATE_TEST_SUITE_P(Signals, PassThrough,
                         ::testing::Values(PassThroughCase { "Abort", callAbort, SIGABRT },
                                           PassThroughCase { "Breakpoint", raiseTrap, SIGTRAP }),
                         [](const ::testing::TestParamInfo<PassThroughCase>& info) {
                             return std::string(info.param.name);
                         });

// --- The report file and its folder ----------------------------------------

TEST_F(CrashHandlerTest, ReplacesEarlierReportAndTakesBackOpenModes)
{
    // The folder starts as 0755 and the earlier report as 0644 with 100000 bytes of x, so earlier
    // content left in place would show as a run of x.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    {
        QFile earlier(reportPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(100000, 'x') + "\nearlier report\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(reportPath()).constData(), 0644), 0);

    const CrashRun run = runCrasher(folder(), dereferenceNull);
    ASSERT_TRUE(run.diedBy(SIGSEGV)) << run.describe().toStdString();
    // The handler tightens both modes, and the report holds only the new crash.
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(reportPath()), 0600u);
    const QString report = readAll(reportPath());
    EXPECT_TRUE(report.startsWith(QLatin1String("*** CRASH on thread "))) << report.left(200).toStdString();
    EXPECT_FALSE(report.contains(QLatin1String("earlier report")));
    EXPECT_FALSE(report.contains(QLatin1String("xxxx")));
}

struct PlantedLink {
    const char* name;
    bool atFolder; // else at the report file
};

void PrintTo(const PlantedLink& row, std::ostream* out)
{
    *out << row.name;
}

class PlantedLinkTest : public CrashHandlerTest, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, IsNotFollowed)
{
    // The link leads to a file (or folder) elsewhere that must stay untouched.
    const QString elsewhere = root_.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The victim has the report's file name, so following a link at the folder would land on it.
    const QString victim = elsewhere + QLatin1Char('/') + QFileInfo(reportPath()).fileName();
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched\n");
    }
    QString linkPath;
    if (GetParam().atFolder) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder()).path()));
        linkPath = folder();
        // For AtFolder the crash folder itself is a link to elsewhere. Its parent is made first,
        // so only the last part of the path is a link.
        ASSERT_TRUE(QFile::link(elsewhere, linkPath));
    } else {
        ASSERT_TRUE(QDir().mkpath(folder()));
        linkPath = reportPath();
        // For AtReportFile the folder is real, and the report path is a link to the victim.
        ASSERT_TRUE(QFile::link(victim, linkPath));
    }

    const CrashRun run = runCrasher(folder(), dereferenceNull);
    ASSERT_TRUE(run.diedBy(SIGSEGV)) << run.describe().toStdString();
    EXPECT_EQ(readAll(victim), QLatin1String("untouched\n"));
    // elsewhere still holds only the victim, so no report was created through the link.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    // The link itself is left in place.
    EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
    // The trace still reaches standard error; no report is announced.
    EXPECT_TRUE(QRegularExpression(headerPattern(SIGSEGV, "SIGSEGV")).match(run.errorOutput).hasMatch())
        << run.describe().toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QLatin1String("Stack frames (")));
    EXPECT_FALSE(run.errorOutput.contains(QLatin1String("Crash report: "))) << run.describe().toStdString();
    if (GetParam().atFolder) {
        // Only the folder case prints this warning from the handler.
        EXPECT_TRUE(run.errorOutput.contains(QLatin1String("[CrashHandler] Cannot use the crash report folder")))
            << run.describe().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest,
                         ::testing::Values(PlantedLink { "AtReportFile", false }, PlantedLink { "AtFolder", true }),
                         [](const ::testing::TestParamInfo<PlantedLink>& info) { return std::string(info.param.name); });

// --- Chaining and several threads -------------------------------------------

void previousHandler(int signal, siginfo_t*, void*)
{
    // Reports the signal on standard error and exits with 42, a status no crash in these tests
    // gives.
    char text[64];
    const int length = std::snprintf(text, sizeof(text), "previous handler for signal %d\n", signal);
    ::write(STDERR_FILENO, text, static_cast<size_t>(length));
    ::_exit(42);
}

TEST_F(CrashHandlerTest, HandsTheFaultToTheActionInstalledBefore)
{
    const CrashRun run = runCrasher(folder(), dereferenceNull, [] {
        struct sigaction action {};
        action.sa_sigaction = previousHandler;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSEGV, &action, nullptr);
    });
    // Exit status 42 shows that the earlier action ran and ended the child.
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 42) << run.describe().toStdString();
    const int reportAt = run.errorOutput.indexOf(QLatin1String("Crash report: "));
    // Signal 11 is SIGSEGV on Linux. The report line must come first, so the handler writes its
    // report before handing the fault on.
    const int previousAt = run.errorOutput.indexOf(QLatin1String("previous handler for signal 11"));
    EXPECT_GE(reportAt, 0) << run.describe().toStdString();
    EXPECT_GT(previousAt, reportAt) << run.describe().toStdString();
    // The report is complete up to its memory map before the earlier action ends the process.
    EXPECT_TRUE(readAll(reportPath()).contains(QLatin1String("Memory map:")));
}

// Two threads that fault at once: both traces reach standard error as far as
// the process lives, and the one report is written to its end before the
// process dies.
TEST_F(CrashHandlerTest, SecondFaultingThreadLetsTheReportFinish)
{
    const CrashRun run = runCrasher(folder(), twoThreadsFaultTogether);
    ASSERT_TRUE(run.diedBy(SIGSEGV)) << run.describe().toStdString();
    const QStringList threads = announcedThreads(run.errorOutput);
    // Both faulting threads announced themselves before faulting.
    ASSERT_EQ(threads.size(), 2) << run.describe().toStdString();

    const QString report = readAll(reportPath());
    const auto header = QRegularExpression(QLatin1Char('^') + headerPattern(SIGSEGV, "SIGSEGV")).match(report);
    ASSERT_TRUE(header.hasMatch()) << report.left(200).toStdString();
    // The one report belongs to either of the two threads.
    EXPECT_TRUE(threads.contains(header.captured(1)));
    const int mapAt = report.indexOf(QLatin1String("\nMemory map:\n"));
    ASSERT_GE(mapAt, 0) << report.toStdString();
    // The test binary's path appears after the map heading, so the map was not cut off by the
    // second fault.
    EXPECT_TRUE(report.indexOf(testExecutable(), mapAt) > mapAt) << "memory map cut short";
    EXPECT_TRUE(report.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("Crash report: ") + reportPath()));
}

// --- Where the report goes ------------------------------------------------

struct FolderCase {
    const char* name;
    const char* stateHome; // nullptr: unset
    const char* home;
    const char* expected;
};

void PrintTo(const FolderCase& row, std::ostream* out)
{
    *out << row.name;
}

class DefaultFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultFolder, FollowsTheStateHome)
{
    // The environment is saved first and restored at the end, including whether XDG_STATE_HOME was
    // set at all. EXPECT rather than ASSERT lets the restore run even when a check fails.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    if (GetParam().stateHome)
        qputenv("XDG_STATE_HOME", GetParam().stateHome);
    else
        qunsetenv("XDG_STATE_HOME");
    qputenv("HOME", GetParam().home);

    // A state home is used only when it is set, nonempty and absolute; otherwise the folder goes
    // under .local/state in HOME. A trailing slash on the state home is not doubled.
    EXPECT_EQ(CrashHandler::defaultReportFolder(), QLatin1String(GetParam().expected));
    EXPECT_EQ(CrashHandler::reportFilePath(), QLatin1String(GetParam().expected) + QLatin1String("/orbivoice-crash.txt"));

    qputenv("HOME", savedHome);
    if (hadState)
        qputenv("XDG_STATE_HOME", savedState);
    else
        qunsetenv("XDG_STATE_HOME");
}

INSTANTIATE_TEST_SUITE_P(
    Environment, DefaultFolder,
    ::testing::Values(FolderCase { "StateHomeSet", "/srv/state/", "/home/ann", "/srv/state/Telvanta/crash" },
                      FolderCase { "StateHomeUnset", nullptr, "/home/ann", "/home/ann/.local/state/Telvanta/crash" },
                      FolderCase { "StateHomeEmpty", "", "/home/ann", "/home/ann/.local/state/Telvanta/crash" },
                      FolderCase { "StateHomeRelative", "state", "/home/ann",
                                   "/home/ann/.local/state/Telvanta/crash" }),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// --- Finding the module of an address ----------------------------------------

TEST(ProcessMapsTest, FindsTheFileThatHoldsAnAddress)
{
    ProcessMaps::Module module;
    // The address of a function in this test binary must map to the binary itself, with the module
    // base at or below it.
    const auto own = reinterpret_cast<std::uintptr_t>(&dereferenceNull);
    ASSERT_TRUE(ProcessMaps::findModule(own, module));
    EXPECT_EQ(QString::fromLocal8Bit(module.path), testExecutable());
    EXPECT_LE(module.base, own);
    // fileName gives the last part of the path, here the binary's file name.
    EXPECT_STREQ(ProcessMaps::fileName(module.path), QFileInfo(testExecutable()).fileName().toLocal8Bit().constData());

    // write lives in the C library, so its module's file name starts with libc.
    const auto libraryFunction = reinterpret_cast<std::uintptr_t>(&::write);
    ASSERT_TRUE(ProcessMaps::findModule(libraryFunction, module));
    EXPECT_TRUE(QFileInfo(QString::fromLocal8Bit(module.path)).fileName().startsWith(QLatin1String("libc")))
        << module.path;
    EXPECT_LE(module.base, libraryFunction);
}

TEST(ProcessMapsTest, MemoryOfNoFileHasNoModule)
{
    void* anonymous = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    int onStack = 0;
    // An anonymous page, a stack variable and the tiny addresses 0 and 8 belong to no file.
    const std::uintptr_t addresses[] = { reinterpret_cast<std::uintptr_t>(anonymous),
                                         reinterpret_cast<std::uintptr_t>(&onStack), 0, 8 };
    for (const std::uintptr_t address : addresses) {
        ProcessMaps::Module module;
        // The path is set to a nonempty value first, so the test shows that findModule empties it
        // and zeroes the base when it fails.
        module.path[0] = 'x';
        EXPECT_FALSE(ProcessMaps::findModule(address, module)) << std::hex << address;
        EXPECT_STREQ(module.path, "");
        EXPECT_EQ(module.base, 0u);
    }
    ::munmap(anonymous, 4096);
}

} // namespace
