#pragma once

#include <string>
#include <vector>

// Xlib's types, without its macros in every test.
typedef struct _XDisplay Display;
typedef unsigned long XWindowId;

namespace testsupport {

// Looks at an X server from outside the program under test, as a window
// manager or a tray host would: its windows, the system tray and what docks
// there. Also closes a window the way a window manager's close button does.
class X11Probe {
public:
    explicit X11Probe(const std::string& display);
    ~X11Probe();

    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool connected() const { return display_ != nullptr; }

    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int centreX() const { return x + width / 2; }
        int centreY() const { return y + height / 2; }
    };

    // A top-level window with this title, a shown one first, or 0.
    XWindowId findTopLevel(const std::string& title);
    bool isViewable(XWindowId window);
    // Position on the screen and size.
    Rect geometry(XWindowId window);
    // Whether anything but black shows in the window: on a server started
    // with a black root (Xvfb -br), the program has painted into it.
    bool showsPaint(XWindowId window);
    // WM_DELETE_WINDOW, as a window manager sends it on its close button.
    bool requestClose(XWindowId window);

    // Something owns the screen's system tray selection.
    bool trayHostPresent();
    // The icons docked in trayer's panel, by position.
    std::vector<Rect> trayIcons();
    // From now on, notes every window created, reparented or mapped inside
    // trayer's panel (an icon docking). False when there is no panel.
    bool watchTray();
    // Whether anything docked since watchTray(); reads the events up to now.
    bool trayChangedSinceWatch();

private:
    XWindowId trayPanel();
    std::vector<XWindowId> children(XWindowId window);

    Display* display_ = nullptr;
    XWindowId watchedPanel_ = 0;
    bool trayChanged_ = false;
};

} // namespace testsupport
