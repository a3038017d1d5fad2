#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests talk to local SIP peers (sipp,
# pjproject's pjsua sample app) on 127.0.0.1 only and stop by themselves.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
cd "$ROOT/build"
ctest --output-on-failure -j"$(nproc)" "$@"
