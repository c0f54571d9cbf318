#!/usr/bin/env bash
# Runs the real-display tests of a build tree on an X server of their own: Xvfb on a display
# it picks as free, with openbox stacking the windows, both stopped when the tests end. No
# display of the caller's is used, and the tests fail rather than skip if the server is gone.
set -euo pipefail
build=${1:?usage: x11-tests.sh BUILD_DIR}

for tool in Xvfb openbox xprop; do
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

echo "-- on $DISPLAY"
(cd "$build" && env -u QT_QPA_PLATFORM Q58_REQUIRE_DISPLAY=1 \
    ctest --output-on-failure --no-tests=error -R '^x11$')
