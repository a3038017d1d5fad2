#pragma once

#include "PeerProcess.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// sipp (Debian's sip-tester) running one scenario file from tests/sipp on
// 127.0.0.1. The scenario's "{{key}}" fields are filled from `keys`. Every SIP
// message it sends or receives is kept for inspection.
class SippPeer {
public:
    enum class Transport { Udp, Tcp };

    // `extraArgs` go to sipp's command line as they are: the remote end of a
    // calling scenario ("127.0.0.1:port"), the call rate (-r), the limit of
    // simultaneous calls (-l).
    SippPeer(const std::string& scenario, const std::map<std::string, std::string>& keys = {},
             Transport transport = Transport::Udp, int calls = 1, int timeoutSeconds = 20,
             const std::vector<std::string>& extraArgs = {});

    // Whether sipp came up: running and holding every port it opens. A test
    // checks this first and fails at once with output() when it is false.
    bool ready() const { return ready_; }
    // What sipp printed (its screens and errors).
    std::string output() const;

    int port() const { return port_; }
    // "sip:<user>@127.0.0.1:<port>" (";transport=tcp" for TCP).
    std::string uri(const std::string& user = "peer") const;
    std::string hostPort() const;

    // Exit status of sipp: 0 when every call of the scenario succeeded.
    int finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    bool waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const;

    // The SIP messages sipp logged (sent and received).
    std::string messages() const;

private:
    void start(const std::string& scenarioPath, int calls, int timeoutSeconds,
               const std::vector<std::string>& extraArgs);

    int port_ = -1;
    bool ready_ = false;
    Transport transport_;
    std::string dir_;
    std::unique_ptr<PeerProcess> process_;
};

} // namespace testsupport
