#!/usr/bin/env bash
# Builds, then runs the end-to-end tests labelled "screenshots" with
# TELVANTA_SCREENSHOT_DIR set: each of them saves what it shows of the real
# window, in the light and the dark theme, as docs/screenshots/<screen>-<theme>.png.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
export TELVANTA_SCREENSHOT_DIR="$ROOT/docs/screenshots"
mkdir -p "$TELVANTA_SCREENSHOT_DIR"
cd "$ROOT/build"
ctest -L screenshots --output-on-failure "$@"
echo "[screenshots] saved in $TELVANTA_SCREENSHOT_DIR"
