#!/usr/bin/env bash
# Installs the Debian packages the console, its tests and its tools need, and nothing twice:
# the package index is refreshed only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    qt6-base-dev libnl-route-3-dev libsqlite3-dev libcli11-dev
    # Qt HTTP Server for the monitor's endpoint; Debian's package does not pull in the
    # WebSockets module its CMake files ask for.
    qt6-httpserver-dev qt6-websockets-dev
    # The monitor's tests run the real Prometheus server and promtool.
    prometheus
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    iproute2 libcap2-bin util-linux desktop-file-utils man-db
    xvfb openbox x11-utils libxcb1-dev
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi
    weston xwayland qt6-wayland
    dpkg-dev file lintian appstream systemd qt6-qpa-plugins
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q

# Packages that bring a daemon (prometheus) must not leave one running or starting at boot:
# policy-rc.d answers "not now" to every service start during the install, unless the host
# already has a policy of its own; under systemd the unit is disabled afterwards.
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
    printf '%s\n' '#!/bin/sh' 'exit 101' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
if [[ " ${missing[*]} " == *" prometheus "* && -d /run/systemd/system ]]; then
    "${sudo[@]}" systemctl disable --now prometheus.service >/dev/null 2>&1 || true
fi
