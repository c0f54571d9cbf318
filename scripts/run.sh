#!/usr/bin/env bash
# One command to start the console on a fresh Debian machine: installs what is missing, builds,
# and starts it in its per-user data directory, where it keeps its files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The same tree and options as the test command, so neither undoes the other's configure; only
# the programs are built here.
Q58_BUILD_TARGET="q58-console q58-sim q58-demo" "$root/scripts/build.sh" "$root/build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ58_SANITIZE=OFF \
    -DQ58_BUILD_TESTS=ON -DQ58_BUILD_BENCHMARKS=ON
data="${XDG_DATA_HOME:-$HOME/.local/share}/q58-console"
mkdir -p "$data"
cd "$data"
# --demo runs the console against simulated receivers: a program of its own, since the console
# that gets installed carries no simulator.
if [ "${1:-}" = "--demo" ]; then
    shift
    exec "$root/build/tools/q58demo/q58-demo" "$@"
fi
exec "$root/build/src/app/q58-console" "$@"
