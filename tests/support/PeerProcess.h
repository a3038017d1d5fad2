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
    // The running peer's process id, or -1 once it has ended.
    pid_t pid() const { return pid_; }

    // A port the peer is to open, on 127.0.0.1 or on every address.
    struct Port {
        int number;
        bool tcp; // a TCP listener; else a UDP socket
    };

    // Waits until the peer itself holds every port in `ports`. False at once
    // when the peer has exited (or never started), and after `timeout`.
    bool waitUntilListening(const std::vector<Port>& ports, std::chrono::milliseconds timeout);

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
    // Whether this process holds a socket bound to the port (on 127.0.0.1 or
    // on every address); a port taken by some other process doesn't count.
    bool holdsPort(const Port& port) const;

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int exitStatus_ = -1;
    std::string logPath_;
};

// A port on 127.0.0.1 that is free for both UDP and TCP right now.
int freeLocalPort();

// Whether a peer that did not come up lost a race for one of its ports, which
// another process took between the choice and the peer's bind.
bool lostPortRace(const std::string& output);

// A new empty directory under the system's temporary folder, removed when
// the test process exits.
std::string makeTempDir(const std::string& prefix);

} // namespace testsupport
