#!/usr/bin/env bash
# One command to start the console on a fresh Debian machine: installs what is missing, builds,
# and starts it in its per-user data directory, where it keeps its files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DQ58_BUILD_TESTS=OFF -DQ58_BUILD_BENCHMARKS=OFF
data="${XDG_DATA_HOME:-$HOME/.local/share}/q58-console"
mkdir -p "$data"
cd "$data"
exec "$root/build/src/q58-console" "$@"
