/*
 * Inspects an X display from the test's side through a connection of its own. It finds top-level
 * windows by title, reads their position, size and whether anything non-black is drawn, and asks a
 * window to close. It also examines a tray run by trayer: its panel, the icons docked in it, and
 * whether the panel's children changed since watchTray(). Every query goes through display_, which
 * stays null when the display cannot be opened; most methods then return false, 0 or empty.
 * watchTray() must run before trayChangedSinceWatch(), which drains the events it selected.
 */
#include "X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// Keeps a test alive when the program under test destroys a window we are
// looking at: Xlib's default handler would end this process.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    // XFetchName reads WM_NAME; it can succeed yet give no name, hence the null check.
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string text(name);
    XFree(name);
    return text;
}

std::string windowClass(Display* display, Window window)
{
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint))
        return {};
    // Only the class part (res_class) is returned; both strings XGetClassHint allocated are freed.
    std::string text = hint.res_class ? hint.res_class : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return text;
}

} // namespace

X11Probe::X11Probe(const std::string& display)
{
    // Installed for the whole process, not just this connection, and before the display opens.
    XSetErrorHandler(&ignoreErrors);
    display_ = XOpenDisplay(display.c_str());
}

X11Probe::~X11Probe()
{
    if (display_)
        XCloseDisplay(display_);
}

std::vector<XWindowId> X11Probe::children(XWindowId window)
{
    std::vector<XWindowId> result;
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &list, &count))
        return result;
    // Copied out so the Xlib-allocated list can be freed here.
    result.assign(list, list + count);
    if (list)
        XFree(list);
    return result;
}

XWindowId X11Probe::findTopLevel(const std::string& title)
{
    if (!display_)
        return 0;
    // Qt also names its hidden client-leader window after the application.
    XWindowId hidden = 0;
    // Only direct children of the root are searched. A viewable match wins at once; otherwise the
    // first unviewable match is kept as fallback, and 0 means no window bears that title.
    for (XWindowId window : children(DefaultRootWindow(display_))) {
        if (windowName(display_, window) != title)
            continue;
        if (isViewable(window))
            return window;
        if (!hidden)
            hidden = window;
    }
    return hidden;
}

bool X11Probe::isViewable(XWindowId window)
{
    XWindowAttributes attributes {};
    // IsViewable needs the window and all its ancestors mapped, not just the window itself.
    return display_ && window && XGetWindowAttributes(display_, window, &attributes)
        && attributes.map_state == IsViewable;
}

X11Probe::Rect X11Probe::geometry(XWindowId window)
{
    Rect rect;
    XWindowAttributes attributes {};
    if (!display_ || !XGetWindowAttributes(display_, window, &attributes))
        return rect;
    Window child = 0;
    // Maps the window's origin (0,0) to root coordinates, giving its on-screen position; the size
    // comes from the attributes.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &rect.x, &rect.y, &child);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

bool X11Probe::showsPaint(XWindowId window)
{
    XWindowAttributes attributes {};
    if (!display_ || !window || !XGetWindowAttributes(display_, window, &attributes)
        || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool painted = false;
    // Samples every fourth pixel each way, e.g. 25 x 25 = 625 points for a 100 x 100 window, and
    // stops at the first whose low 24 bits are non-zero, so a window painted wholly black counts
    // as unpainted.
    for (int y = 0; y < image->height && !painted; y += 4) {
        for (int x = 0; x < image->width && !painted; x += 4)
            painted = (XGetPixel(image, x, y) & 0xffffff) != 0;
    }
    XDestroyImage(image);
    return painted;
}

bool X11Probe::requestClose(XWindowId window)
{
    if (!display_ || !window)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The same WM_DELETE_WINDOW request a window manager sends; true only says the event was sent,
    // not that the window closed.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
    XFlush(display_);
    return sent;
}

bool X11Probe::trayHostPresent()
{
    if (!display_)
        return false;
    // The system tray selection for the default screen, e.g. _NET_SYSTEM_TRAY_S0 for screen 0; an
    // owner means some tray host is running.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
    return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

XWindowId X11Probe::trayPanel()
{
    if (!display_)
        return 0;
    for (XWindowId window : children(DefaultRootWindow(display_))) {
        // Matches trayer's panel by its WM_NAME "panel" and class "trayer"; 0 when no such
        // top-level window exists.
        if (windowName(display_, window) == "panel" && windowClass(display_, window) == "trayer")
            return window;
    }
    return 0;
}

std::vector<X11Probe::Rect> X11Probe::trayIcons()
{
    std::vector<Rect> icons;
    const XWindowId panel = trayPanel();
    if (!panel)
        return icons;
    // trayer puts each icon's window into a socket window of its own.
    for (XWindowId socket : children(panel)) {
        for (XWindowId icon : children(socket)) {
            if (isViewable(icon))
                icons.push_back(geometry(icon));
        }
    }
    return icons;
}

bool X11Probe::watchTray()
{
    watchedPanel_ = trayPanel();
    trayChanged_ = false;
    if (!watchedPanel_)
        return false;
    // SubstructureNotifyMask reports creation, mapping and reparenting of the panel's direct
    // children. XSync makes the selection take effect before this returns, so later changes are
    // not missed.
    XSelectInput(display_, watchedPanel_, SubstructureNotifyMask);
    XSync(display_, False);
    return true;
}

bool X11Probe::trayChangedSinceWatch()
{
    if (!display_ || !watchedPanel_)
        return false;
    XSync(display_, False);
    // Drains every queued event; once set, the flag stays set until the next watchTray() resets
    // it.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify || event.type == ReparentNotify || event.type == MapNotify)
            trayChanged_ = true;
    }
    return trayChanged_;
}

} // namespace testsupport
