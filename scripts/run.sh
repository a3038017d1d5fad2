#!/usr/bin/env bash
# Sets up, builds and starts Telvanta.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
echo "[run] Built. The desktop window is not part of the build yet; nothing to start."
