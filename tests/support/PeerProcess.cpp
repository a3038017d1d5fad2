#include "PeerProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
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
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(pipeFds[0], STDIN_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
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
        execvp(args[0], args.data());
        _exit(127);
    }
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
    if (pid_ <= 0)
        return exitStatus_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

void PeerProcess::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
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
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PeerProcess::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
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
    for (int tries = 0; tries < 2000; ++tries) {
        const int port = next;
        next = next >= 39990 ? 20000 : next + 3; // leave room for RTP pairs
        if (bindable(SOCK_DGRAM, port) && bindable(SOCK_STREAM, port))
            return port;
    }
    return -1;
}

bool waitForLocalPort(int port, bool tcp, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (!bindable(tcp ? SOCK_STREAM : SOCK_DGRAM, port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

namespace {

// Folders made for peers are removed when the test process ends normally
// (kept with TELVANTA_KEEP_TEST_FILES=1, or when a test crashes).
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs()
    {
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
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (!made)
        return std::string();
    tempDirs().paths.push_back(made);
    return made;
}

} // namespace testsupport
