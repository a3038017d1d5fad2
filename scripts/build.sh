#!/usr/bin/env bash
# Sets the machine up (scripts/setup.sh) and builds everything into build/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/setup.sh"
mkdir -p "$ROOT/build"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$ROOT/build/configure.log" 2>&1 \
    || { cat "$ROOT/build/configure.log"; exit 1; }
cmake --build "$ROOT/build" -j"$(nproc)"
