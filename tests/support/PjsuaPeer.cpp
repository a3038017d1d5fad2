#include "PjsuaPeer.h"

namespace testsupport {

namespace {

const int kStartAttempts = 3;
const std::chrono::milliseconds kStartTimeout(10000);

} // namespace

PjsuaPeer::PjsuaPeer()
    : PjsuaPeer(Options())
{
}

PjsuaPeer::PjsuaPeer(const Options& options)
{
    // A port chosen free may be taken by a parallel test before the peer binds
    // it: the peer then exits at once, and is started again on other ports.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        start(options);
        if (ready_ || !lostPortRace(process_->output()))
            return;
    }
}

void PjsuaPeer::start(const Options& options)
{
    port_ = freeLocalPort();
    const std::string dir = makeTempDir("pjsua-peer");
    // stdbuf: the app's console is a file here, which would be block-buffered.
    std::vector<std::string> argv = {
        "stdbuf", "-oL", "-eL", TELVANTA_PJSUA_APP, "--null-audio", "--no-vad", "--no-tcp",
        "--local-port=" + std::to_string(port_), "--ip-addr=127.0.0.1", "--bound-addr=127.0.0.1",
        "--id=sip:peer@127.0.0.1:" + std::to_string(port_),
        "--rtp-port=" + std::to_string(freeLocalPort()),
        "--log-level=4", "--app-log-level=4", "--max-calls=4",
    };
    if (options.autoAnswer > 0)
        argv.push_back("--auto-answer=" + std::to_string(options.autoAnswer));
    if (options.tls) {
        const std::string base = std::string(TELVANTA_TEST_DATA) + "/tls/" + options.certName;
        argv.push_back("--use-tls");
        argv.push_back("--tls-cert-file=" + base + ".pem");
        argv.push_back("--tls-privkey-file=" + base + ".key");
    }
    if (options.video) {
        argv.push_back("--video");
        argv.push_back("--vcapture-dev=0"); // the first colorbar source
    }
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
    process_ = std::make_unique<PeerProcess>(argv, dir + "/pjsua.log");

    // The SIP socket (and the TLS listener) are the ports it opens at start;
    // its media ports open with each call. The console menu follows them.
    std::vector<PeerProcess::Port> ports { { port_, false } };
    if (options.tls)
        ports.push_back({ tlsPort(), true });
    ready_ = process_->waitUntilListening(ports, kStartTimeout)
        && process_->waitForOutput("Call Commands", kStartTimeout);
}

std::string PjsuaPeer::hostPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string PjsuaPeer::uri(const std::string& user, bool tls) const
{
    if (tls)
        return "sip:" + user + "@127.0.0.1:" + std::to_string(tlsPort()) + ";transport=tls";
    return "sip:" + user + "@" + hostPort();
}

// The console reads its standard input line by line, so a command and the
// answers to its prompts can be sent in one go.
void PjsuaPeer::call(const std::string& uri)
{
    command("m");
    command(uri);
}

void PjsuaPeer::sendMessage(const std::string& uri, const std::string& text)
{
    command("i");
    command(uri);
    command(text);
}

bool PjsuaPeer::waitForOutput(const std::string& needle, int timeoutMs) const
{
    return process_->waitForOutput(needle, std::chrono::milliseconds(timeoutMs));
}

int PjsuaPeer::count(const std::string& needle) const
{
    const std::string text = output();
    int found = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++found;
    return found;
}

} // namespace testsupport
