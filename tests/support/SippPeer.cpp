#include "SippPeer.h"

#include <fstream>
#include <sstream>

#ifndef TELVANTA_SIPP
#define TELVANTA_SIPP "sipp"
#endif

namespace testsupport {

namespace {

const int kStartAttempts = 3;
const std::chrono::milliseconds kStartTimeout(10000);

} // namespace

SippPeer::SippPeer(const std::string& scenario, const std::map<std::string, std::string>& keys,
                   Transport transport, int calls, int timeoutSeconds,
                   const std::vector<std::string>& extraArgs)
    : transport_(transport)
    , dir_(makeTempDir("sipp"))
{
    // "{{key}}" fields are filled here rather than with sipp's -key, which
    // cannot stand in for a response code.
    std::ifstream in(std::string(TELVANTA_SIPP_SCENARIOS) + "/" + scenario);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    for (const auto& [key, value] : keys) {
        const std::string field = "{{" + key + "}}";
        for (size_t at = xml.find(field); at != std::string::npos; at = xml.find(field, at + value.size()))
            xml.replace(at, field.size(), value);
    }
    const std::string scenarioPath = dir_ + "/" + scenario;
    std::ofstream(scenarioPath) << xml;

    // Ports chosen free may be taken by a parallel test before sipp binds
    // them: sipp then exits at once, and is started again on other ports.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        start(scenarioPath, calls, timeoutSeconds, extraArgs);
        if (ready_ || !lostPortRace(process_->output()))
            return;
    }
}

void SippPeer::start(const std::string& scenarioPath, int calls, int timeoutSeconds,
                     const std::vector<std::string>& extraArgs)
{
    // Besides its SIP port sipp opens two media echo ports (audio at -mp, video
    // two above) and a remote-control port. Their defaults are fixed numbers
    // that parallel sipps would fight over, so each gets ports of its own.
    port_ = freeLocalPort();
    const int mediaPort = freeLocalPort();
    const int controlPort = freeLocalPort();
    std::vector<std::string> argv = {
        TELVANTA_SIPP, "-sf", scenarioPath,
        "-i", "127.0.0.1", "-p", std::to_string(port_),
        "-mp", std::to_string(mediaPort), "-cp", std::to_string(controlPort),
        "-m", std::to_string(calls), "-nostdin",
        "-timeout", std::to_string(timeoutSeconds) + "s", "-timeout_error",
        "-trace_msg", "-message_file", dir_ + "/messages.log",
        "-t", transport_ == Transport::Tcp ? "t1" : "u1",
    };
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<PeerProcess>(argv, dir_ + "/sipp.out");
    ready_ = process_->waitUntilListening({ { port_, transport_ == Transport::Tcp },
                                            { mediaPort, false },
                                            { mediaPort + 2, false },
                                            { controlPort, false } },
                                          kStartTimeout);
}

std::string SippPeer::output() const
{
    return process_->output();
}

std::string SippPeer::hostPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string SippPeer::uri(const std::string& user) const
{
    std::string uri = "sip:" + user + "@" + hostPort();
    if (transport_ == Transport::Tcp)
        uri += ";transport=tcp";
    return uri;
}

int SippPeer::finish(std::chrono::milliseconds timeout)
{
    const int status = process_->waitForExit(timeout);
    if (status < 0)
        process_->stop();
    return status;
}

bool SippPeer::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const
{
    return process_->waitForOutput(needle, timeout);
}

std::string SippPeer::messages() const
{
    std::ifstream in(dir_ + "/messages.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
