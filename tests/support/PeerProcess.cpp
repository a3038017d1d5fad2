/*
 * Starts a peer with fork and execvp. Its standard input is a pipe that sendLine writes to, and
 * its output and errors go to a log file that output and waitForOutput read again on every poll.
 * waitForExit reaps the child with waitpid without blocking, and stop escalates from SIGTERM to
 * SIGKILL. waitUntilListening checks the peer's open descriptors against the /proc/net socket
 * tables for each port. Free functions pick ports by binding test sockets and make temporary
 * folders that are removed when the process exits.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& logPath)
    : logPath_(logPath)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    // Taken before fork, so the child can tell whether the parent died before PR_SET_PDEATHSIG
    // took effect; in that case getppid differs and the child quits with 127.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // The child closes both pipe ends after the dup; if it kept the write end, its standard
        // input would never reach end of file.
        dup2(pipeFds[0], STDIN_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // If the log can't be opened, the child keeps the parent's output and error streams.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Returns only when the program can't be run; the 127 exit then shows up from waitForExit.
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent keeps only the write end. If fork failed, that end is closed too and started() is
    // false.
    close(pipeFds[0]);
    stdinFd_ = pipeFds[1];
    if (pid_ < 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
}

PeerProcess::~PeerProcess()
{
    stop();
    if (stdinFd_ >= 0)
        close(stdinFd_);
}

int PeerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    // pid_ at or below 0 means never started or already reaped; the cached status is returned,
    // which is -1 when the peer never started.
    if (pid_ <= 0)
        return exitStatus_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A peer ended by SIGTERM (15) reports 128 + 15 = 143.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PeerProcess::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // SIGKILL is sent only when the peer is still unreaped after the two-second grace period.
    if (waitForExit(std::chrono::milliseconds(2000)) < 0 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitForExit(std::chrono::milliseconds(2000));
    }
}

void PeerProcess::sendLine(const std::string& line)
{
    if (stdinFd_ < 0)
        return;
    const std::string text = line + "\n";
    ssize_t ignored = write(stdinFd_, text.data(), text.size());
    (void)ignored;
}

std::string PeerProcess::output() const
{
    // Reads the whole log file anew on each call; the result is empty if the file doesn't exist
    // yet.
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PeerProcess::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The do-while checks at least once, even with a zero timeout.
    do {
        if (output().find(needle) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

namespace {

bool bindable(int type, int port)
{
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0)
        return false;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // The test socket is closed at once, so the port is only known to be free at the moment of the
    // check.
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

} // namespace

int freeLocalPort()
{
    // Ports from a range the kernel does not hand out for ephemeral sockets,
    // walked from a per-process start so parallel test runs rarely collide.
    static int next = 20000 + (getpid() * 37) % 20000;
    // For example, pid 1000 starts at 20000 + 37000 % 20000 = 37000, then tries 37003, 37006, and
    // so on, wrapping to 20000. It gives up with -1 after 2000 tries.
    for (int tries = 0; tries < 2000; ++tries) {
        const int port = next;
        next = next >= 39990 ? 20000 : next + 3; // leave room for RTP pairs
        if (bindable(SOCK_DGRAM, port) && bindable(SOCK_STREAM, port))
            return port;
    }
    return -1;
}

bool lostPortRace(const std::string& output)
{
    return output.find("Address already in use") != std::string::npos;
}

namespace {

// The inodes of the sockets bound to the port on 127.0.0.1 or on every
// address, from a /proc/net table (for TCP only listeners).
std::set<std::string> socketInodes(const char* table, int port, bool tcp)
{
    char loopback[32];
    char any[32];
    // The port is written as four upper-case hex digits, as the table uses them: 5060 becomes
    // "13C4".
    std::snprintf(loopback, sizeof(loopback), "0100007F:%04X", port);
    std::snprintf(any, sizeof(any), "00000000:%04X", port);
    std::set<std::string> inodes;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, localAddress, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> localAddress >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if ((localAddress == loopback || localAddress == any) && (!tcp || state == "0A"))
            inodes.insert(inode);
    }
    return inodes;
}

} // namespace

bool PeerProcess::holdsPort(const Port& port) const
{
    // With no matching socket in the table, no descriptors need scanning.
    const std::set<std::string> inodes = socketInodes(port.tcp ? "/proc/net/tcp" : "/proc/net/udp", port.number, port.tcp);
    if (inodes.empty())
        return false;
    std::error_code error;
    // The error_code overloads keep a peer that exits mid-scan from throwing: a failed directory
    // yields no entries, and a failed link read yields an empty target.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // "socket:[<inode>]"
        if (target.size() > 9 && target.compare(0, 8, "socket:[") == 0
            && inodes.count(target.substr(8, target.size() - 9)))
            return true;
    }
    return false;
}

bool PeerProcess::waitUntilListening(const std::vector<Port>& ports, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A zero-timeout waitForExit reaps a peer that has already exited, so a dead peer fails at
        // once instead of waiting out the timeout.
        if (pid_ <= 0 || waitForExit(std::chrono::milliseconds(0)) >= 0)
            return false;
        bool all = true;
        for (const Port& port : ports)
            all = all && holdsPort(port);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// Folders made for peers are removed when the test process ends normally
// (kept with TELVANTA_KEEP_TEST_FILES=1, or when a test crashes).
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs()
    {
        // Only whether the variable is set matters, not its value.
        if (std::getenv("TELVANTA_KEEP_TEST_FILES"))
            return;
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
    }
};

TempDirs& tempDirs()
{
    static TempDirs dirs;
    return dirs;
}

} // namespace

std::string makeTempDir(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp replaces the six X's with
    // a unique suffix.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (!made)
        return std::string();
    // Recorded so the function-local static's destructor removes the folder when the process
    // exits.
    tempDirs().paths.push_back(made);
    return made;
}

} // namespace testsupport
