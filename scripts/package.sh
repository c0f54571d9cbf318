#!/usr/bin/env bash
# One command to build the Debian package: installs what is missing, builds the tree, and makes
# build/q58-console_<version>_<arch>.deb with cpack, its library dependencies found by
# dpkg-shlibdeps. Install it with: sudo apt install ./build/q58-console_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The same tree and options as the run and test commands, so that a tree the tests have built
# is packaged as it stands.
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ58_SANITIZE=OFF \
    -DQ58_BUILD_TESTS=ON -DQ58_BUILD_BENCHMARKS=ON
rm -f "$root"/build/q58-console_*.deb
(cd "$root/build" && cpack -G DEB)
ls "$root"/build/q58-console_*.deb
