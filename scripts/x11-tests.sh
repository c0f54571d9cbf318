#!/usr/bin/env bash
# Runs the real-display tests of a build tree on an X server of their own: Xvfb on a display
# it picks as free, with openbox stacking the windows, and a private D-Bus session with an
# accessibility bus; all stopped when the tests end. No display or bus of the caller's is used,
# and the tests fail rather than skip if one is missing.
set -euo pipefail
build=${1:?usage: x11-tests.sh BUILD_DIR}

for tool in Xvfb openbox xprop dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || { echo "x11-tests: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
stop() {
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT

# -displayfd: the server takes the first free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    cat "$work/xvfb.log"
    echo "x11-tests: Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Ready once it announces itself on the root window.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    cat "$work/openbox.log"
    echo "x11-tests: openbox did not start on $DISPLAY"
    exit 1
fi

echo "-- on $DISPLAY, with an accessibility bus of their own"
# A private session bus; the accessibility bus is started on it before the tests, so that Qt
# finds it at start-up and screen-reader tests can listen.
cd "$build"
dbus-run-session -- sh -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null || { echo "x11-tests: no accessibility bus"; exit 1; }
    exec env -u QT_QPA_PLATFORM Q58_REQUIRE_DISPLAY=1 Q58_REQUIRE_ATSPI=1 \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ctest --output-on-failure --no-tests=error -R "^x11\$"
'
