#pragma once

#include "PeerProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// pjproject's own pjsua sample app as an independent SIP user agent on
// 127.0.0.1, driven through its console (stdin) and observed through its log.
class PjsuaPeer {
public:
    struct Options {
        int autoAnswer = 200;  // 180: ring without answering; 0: send nothing
        bool tls = false;      // also listen on TLS (port + 1) with the test certificate
        std::string certName = "server"; // tests/data/tls/<name>.pem and .key
        bool video = false;    // send colorbar video
        std::vector<std::string> extraArgs;
    };

    PjsuaPeer();
    explicit PjsuaPeer(const Options& options);

    // Whether the peer came up: running, holding its SIP port (and TLS
    // listener), and at its console. A test checks this first and fails at
    // once with output() when it is false.
    bool ready() const { return ready_; }

    int port() const { return port_; }
    int tlsPort() const { return port_ + 1; }
    // "sip:<user>@127.0.0.1:<port>", with ";transport=tls" and the TLS port when asked.
    std::string uri(const std::string& user = "peer", bool tls = false) const;
    std::string hostPort() const;

    // Console commands.
    void command(const std::string& line) { process_->sendLine(line); }
    void call(const std::string& uri);
    void hangupAll() { command("ha"); }
    void sendMessage(const std::string& uri, const std::string& text);

    bool waitForOutput(const std::string& needle, int timeoutMs = 10000) const;
    // Number of times `needle` occurs in the log.
    int count(const std::string& needle) const;
    std::string output() const { return process_->output(); }

private:
    void start(const Options& options);

    int port_ = -1;
    bool ready_ = false;
    std::unique_ptr<PeerProcess> process_;
};

} // namespace testsupport
