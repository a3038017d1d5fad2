#include "PjsuaPeer.h"

#include <thread>

namespace testsupport {

PjsuaPeer::PjsuaPeer()
    : PjsuaPeer(Options())
{
}

PjsuaPeer::PjsuaPeer(const Options& options)
    : port_(freeLocalPort())
{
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
    waitForLocalPort(port_, false, std::chrono::milliseconds(5000));
    if (options.tls)
        waitForLocalPort(tlsPort(), true, std::chrono::milliseconds(5000));
    // The console prompt follows the start-up lines.
    waitForOutput("Call Commands", 5000);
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

void PjsuaPeer::call(const std::string& uri)
{
    command("m");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    command(uri);
}

void PjsuaPeer::sendMessage(const std::string& uri, const std::string& text)
{
    command("i");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    command(uri);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
