#!/usr/bin/env bash
# Starts the built Telvanta on the user's display; scripts/run.sh builds first.
# Without a display it says what is missing instead of letting Qt abort.
#   TELVANTA_BUILD_DIR  the build folder (default: build/ in the checkout)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
APP="${TELVANTA_BUILD_DIR:-$ROOT/build}/telvanta"

if [ ! -x "$APP" ]; then
    echo "[run] $APP is not built: run scripts/run.sh (or scripts/build.sh) first." >&2
    exit 1
fi

# A platform chosen by hand (offscreen, wayland, ...) is the caller's business.
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    if [ -n "${DISPLAY:-}" ]; then
        if command -v xdpyinfo > /dev/null 2>&1 && ! xdpyinfo > /dev/null 2>&1; then
            echo "[run] Cannot open the X display \"$DISPLAY\": no X server answers there, or this user may not use it (xauth)." >&2
            exit 1
        fi
    elif [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "[run] No display to show the window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY is set." >&2
        echo "[run] Start it from a desktop session, or under a virtual X server: xvfb-run -a scripts/run.sh" >&2
        exit 1
    fi
fi

exec "$APP" "$@"
