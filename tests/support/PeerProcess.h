#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A SIP peer (sipp, pjproject's pjsua sample app, ...) run as a child process
// for one test. Its output goes to a log file; it is killed when the object
// goes away, and also if the test process dies.
class PeerProcess {
public:
    PeerProcess(const std::vector<std::string>& argv, const std::string& logPath);
    ~PeerProcess();

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Exit status of the peer, or -1 when it is still running after `timeout`.
    int waitForExit(std::chrono::milliseconds timeout);

    // SIGTERM, then SIGKILL after a grace period.
    void stop();

    // Sends a line to the peer's standard input (pjsua's command prompt).
    void sendLine(const std::string& line);

    // Everything the peer has printed so far.
    std::string output() const;

    // Polls the output until it contains `needle`.
    bool waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const;

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int exitStatus_ = -1;
    std::string logPath_;
};

// A port on 127.0.0.1 that is free for both UDP and TCP right now.
int freeLocalPort();

// Polls until something listens on the 127.0.0.1 port (UDP, or TCP when `tcp`).
bool waitForLocalPort(int port, bool tcp, std::chrono::milliseconds timeout);

// A new empty directory under the system's temporary folder, removed when
// the test process exits.
std::string makeTempDir(const std::string& prefix);

} // namespace testsupport
