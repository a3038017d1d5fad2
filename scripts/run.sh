#!/usr/bin/env bash
# Sets up, builds and starts Telvanta on the user's display.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
exec "$ROOT/scripts/start.sh" "$@"
