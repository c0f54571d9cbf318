#!/usr/bin/env bash
# Runs the Wayland tests of a build tree on a compositor of their own: Debian's weston on its
# headless backend, with XWayland, in a private runtime directory, on a socket and an X display
# it picks as free; stopped when the tests end. No compositor, display or session bus of the
# caller's is used. Where weston, XWayland or Qt's Wayland platform is not installed, the stage
# says which and is skipped.
set -euo pipefail
build=${1:?usage: wayland-tests.sh BUILD_DIR}

missing=()
command -v weston >/dev/null || missing+=(weston)
command -v Xwayland >/dev/null || missing+=(xwayland)
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
compgen -G "${plugins:-/nonexistent}/platforms/libqwayland-*.so" >/dev/null || missing+=(qt6-wayland)
if ((${#missing[@]})); then
    echo "wayland-tests: skipped: ${missing[*]} not installed (scripts/install-deps.sh)"
    exit 0
fi

work=$(mktemp -d)
chmod 700 "$work"
weston_pid=""
stop() {
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT

# XWayland's socket goes where every X client looks; a fresh machine may not have the folder.
if [[ ! -d /tmp/.X11-unix ]]; then
    mkdir -p /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
fi

socket="q58-wayland-$$"
XDG_RUNTIME_DIR="$work" weston --backend=headless-backend.so --width=1280 --height=1024 \
    --socket="$socket" --xwayland --no-config --idle-time=0 --log="$work/weston.log" \
    >"$work/weston.out" 2>&1 &
weston_pid=$!
# Ready once the socket is there and XWayland's display is announced.
display=""
for _ in $(seq 100); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -n 1 || true)
    [[ -S $work/$socket && -n $display ]] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -S $work/$socket || -z $display ]]; then
    cat "$work/weston.log" "$work/weston.out" 2>/dev/null || true
    echo "wayland-tests: weston did not start"
    exit 1
fi

echo "-- on weston's headless backend ($socket), XWayland on $display"
cd "$build"
env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work" \
    WAYLAND_DISPLAY="$socket" DISPLAY="$display" XDG_SESSION_TYPE=wayland \
    Q58_REQUIRE_WAYLAND=1 ctest --output-on-failure --no-tests=error -R '^wayland$'
