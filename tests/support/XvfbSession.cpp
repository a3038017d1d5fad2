/*
 * Brings up a private Xvfb server and, when asked, a trayer tray host, each as a PeerProcess whose
 * log goes into a fresh temporary directory. The constructor runs startServer, which learns the
 * display number from Xvfb through a pipe, and then startTray, which polls an X11Probe until
 * something owns the system tray; ready_ keeps whether both steps that were asked for succeeded.
 * output() joins the last error with each started process's output for a test that fails. The
 * destructor releases the tray host before the server.
 */
#include "XvfbSession.h"

#include "X11Probe.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

namespace {

// Bounds each of the two waits: Xvfb reporting its display number, and trayer taking the system
// tray.
constexpr std::chrono::seconds kStartTimeout(20);

} // namespace

XvfbSession::XvfbSession(Tray tray)
    : dir_(makeTempDir("xvfb"))
{
    // The && short-circuits, so trayer is started only once display_ is known, since its DISPLAY
    // is set from it.
    ready_ = startServer() && (tray == Tray::None || startTray());
}

XvfbSession::~XvfbSession()
{
    // The tray host goes first, while the server it is a client of still runs.
    tray_.reset();
    server_.reset();
}

bool XvfbSession::startServer()
{
    // Xvfb writes its display number into this pipe once it accepts clients.
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        error_ = "no pipe for Xvfb's display number";
        return false;
    }
    server_ = std::make_unique<PeerProcess>(
        std::vector<std::string> { "Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0",
                                   "1280x1024x24", "-nolisten", "tcp", "-noreset", "-br" },
        dir_ + "/xvfb.log");
    // The parent's copy of the write end is closed so that, once Xvfb exits, read returns 0 and
    // the loop ends instead of waiting out the whole timeout.
    close(numberPipe[1]);

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable { numberPipe[0], POLLIN, 0 };
        // Waits at most 100 ms per try, so the deadline is checked regularly; timeouts and poll
        // errors just loop.
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t size = read(numberPipe[0], buffer, sizeof(buffer));
        if (size <= 0)
            break; // Xvfb ended without a number
        number.append(buffer, static_cast<size_t>(size));
        // The number may come in several reads; a newline marks its end.
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(numberPipe[0]);
    // Trims the line end, e.g. "1\n" becomes "1" and display_ becomes ":1".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        error_ = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool XvfbSession::startTray()
{
    tray_ = std::make_unique<PeerProcess>(
        std::vector<std::string> { "env", "DISPLAY=" + display_, "trayer", "--edge", "top", "--align", "right",
                                   "--widthtype", "pixel", "--width", "200", "--height", "24" },
        dir_ + "/trayer.log");
    X11Probe probe(display_);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (probe.trayHostPresent())
            return true;
        // A non-negative result from a zero-length wait is taken as trayer having ended, so the
        // wait stops early rather than running out the deadline.
        if (tray_->waitForExit(std::chrono::milliseconds(0)) >= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "trayer did not take the system tray";
    return false;
}

std::string XvfbSession::output() const
{
    // The error comes first, then the output of each process that was created, so a failure in
    // either step shows its log.
    std::string text = error_ + "\n";
    if (server_)
        text += "Xvfb:\n" + server_->output();
    if (tray_)
        text += "trayer:\n" + tray_->output();
    return text;
}

} // namespace testsupport
