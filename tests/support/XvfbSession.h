#pragma once

#include "PeerProcess.h"

#include <memory>
#include <string>

namespace testsupport {

// A private virtual X server (Xvfb, black root window) for one test process, on a display number
// that Xvfb itself picks (no race with other tests), optionally with a
// system-tray host (Debian's trayer) docked at the top right. Both are killed
// with the session, and with the test process.
class XvfbSession {
public:
    enum class Tray { None, Trayer };

    explicit XvfbSession(Tray tray = Tray::None);
    ~XvfbSession();

    // Whether the server (and the tray host, when asked for) came up. A test
    // checks this first and fails at once with output() when it is false.
    bool ready() const { return ready_; }
    std::string output() const;

    // ":<n>", for DISPLAY.
    std::string display() const { return display_; }

    // The X server's process, for a benchmark that counts its work too.
    pid_t serverPid() const { return server_ ? server_->pid() : -1; }

private:
    bool startServer();
    bool startTray();

    bool ready_ = false;
    std::string dir_;
    std::string display_;
    std::string error_;
    std::unique_ptr<PeerProcess> server_;
    std::unique_ptr<PeerProcess> tray_;
};

} // namespace testsupport
