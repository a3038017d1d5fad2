#include "VideoPeer.h"

#include <chrono>
#include <vector>

namespace testsupport {

VideoPeer::VideoPeer(const std::string& size)
{
    // A port taken by a parallel test meanwhile makes the peer exit at once;
    // it is started again on other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freeLocalPort();
        const int rtpPort = freeLocalPort();
        std::vector<std::string> argv { TELVANTA_VIDEO_PEER, std::to_string(port_), std::to_string(rtpPort) };
        if (!size.empty())
            argv.push_back(size);
        process_ = std::make_unique<PeerProcess>(argv, makeTempDir("telvanta-video-peer") + "/peer.log");
        ready_ = process_->waitUntilListening({ { port_, false } }, std::chrono::seconds(10))
            && process_->waitForOutput("READY", std::chrono::seconds(10));
        if (ready_ || !lostPortRace(process_->output()))
            return;
    }
}

std::string VideoPeer::uri() const
{
    return "sip:peer@127.0.0.1:" + std::to_string(port_);
}

} // namespace testsupport
