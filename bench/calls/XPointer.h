#pragma once

namespace bench {

// A left click at a place on the X screen in $DISPLAY, with the XTEST
// extension as a real mouse makes it (xdotool): the window under the pointer
// gets the same motion, press and release events.
bool clickAt(int x, int y);

} // namespace bench
