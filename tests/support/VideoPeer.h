#pragma once

#include "PeerProcess.h"

#include <memory>
#include <string>

namespace testsupport {

// A small pjsua peer that answers calls with video and sends pjmedia's colour
// bars (tests/video/VideoPeer.cpp) at `size` ("640x360"), or at its codecs'
// size when none is given. It is up once it holds its SIP port and says so;
// it opens its media ports with the call.
class VideoPeer {
public:
    explicit VideoPeer(const std::string& size = std::string());
    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string uri() const;
    std::string output() const { return process_ ? process_->output() : std::string(); }

private:
    std::unique_ptr<PeerProcess> process_;
    int port_ = 0;
    bool ready_ = false;
};

} // namespace testsupport
