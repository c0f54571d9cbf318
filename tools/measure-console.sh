#!/usr/bin/env bash
# Measures the console offscreen against one simulated receiver on loopback:
#   - start-up to the first shown console window with a device list present (the 100 ms probe
#     included), the median of several runs, with the steps on the way of the median run;
#   - CPU time of the running console with the status panel and statistics page open while the
#     receiver sends 10 datagrams a second, over 30 s, and its peak resident memory, with what
#     the memory is (heap, other anonymous memory, shared libraries, fonts) at the end;
#   - CPU time of the console gone to the tray (no window shown) at 10 datagrams a second;
#   - the same figures of a bare Qt Widgets program (bench/qt_floor) in the same way: the floor
#     that any Qt console stands on here.
# The machine's load skews every timing: run it on an idle machine and compare medians.
# Usage: tools/measure-console.sh [BUILD_DIR] [STARTUP_RUNS] [SECONDS]
# Needs the default status port 6516 and 127.0.0.71 free, and no console running.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-9}
seconds=${3:-30}
console="$build/src/app/q58-console"
sim="$build/tools/q58sim/q58-sim"
floor="$build/bench/qt_floor"
[[ -x $console && -x $sim && -x $floor ]] ||
    { echo "build q58-console, q58-sim and qt_floor in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"

# DeviceList.cfg: selected index 0, one entry (type 3, 127.0.0.71, 02-51-58-00-00-01, port
# 6516), 31 empty slots: 456 bytes, little-endian.
{
    printf '\x00\x00\x00\x00\x01\x00\x00\x00'
    printf '\x03\x7f\x00\x00\x47\x02\x51\x58\x00\x00\x01\x00\x74\x19'
    head -c $((31 * 14)) /dev/zero
} >"$work/data/DeviceList.cfg"

"$sim" --address 127.0.0.71 --period 100 --status-port 6516 \
    --duration $((4 * seconds + runs * 4 + 40)) >"$work/sim.log" &
sim_pid=$!
sleep 0.5

# A console that finds port 6516 taken stops at its warning box: the run is cut off and its
# figures are missing.
run_console() {
    Q58_LAUNCHED_AT_NS=$(date +%s%N) QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" \
        timeout $((seconds + 30)) "$console" --data-dir "$work/data" --report-usage "$@" \
        2>&1 >/dev/null |
        grep '^q58-console:' || true
}

run_floor() {
    Q58_LAUNCHED_AT_NS=$(date +%s%N) QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" \
        timeout $((seconds + 30)) "$floor" "$@" 2>/dev/null || true
}

# What the memory of a running console is, from /proc/PID/smaps: resident kB by kind.
memory_kinds() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / {
            name = $6
            if (name == "" || name ~ /^\[(anon|stack)/) kind = "other anonymous"
            else if (name == "[heap]") kind = "heap"
            else if (name ~ /\.(ttf|otf|pfb|cache-[0-9]+)$/) kind = "fonts"
            else if (name ~ /^\[/) kind = "kernel"
            else if (name ~ /q58-console$/) kind = "program"
            else kind = "shared libraries"
            next
        }
        /^Rss:/ { kb[kind] += $2 }
        END { for (k in kb) printf "%s %d\n", k, kb[k] }' "/proc/$1/smaps" | sort
}

echo "== Start-up to the first shown window ($runs runs, device list present, offscreen)"
times=()
traces=()
for ((i = 0; i < runs; ++i)); do
    report=$(run_console --quit-after 1)
    times+=("$(echo "$report" | awk '/first-shown-ms/ {print $3}')")
    traces+=("$(echo "$report" | awk '/startup-trace-ms/ {$1 = $2 = ""; print}')")
done
printf '   runs (ms): %s\n' "${times[*]}"
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
for ((i = 0; i < runs; ++i)); do
    if [[ ${times[$i]} == "$median" ]]; then
        echo "   steps of the median run (ms since launch):${traces[$i]}"
        break
    fi
done
echo "   median: $median ms (target <= 130 ms)"
floor_times=()
for ((i = 0; i < runs; ++i)); do
    floor_times+=("$(run_floor | awk '/first-shown-ms/ {print $3}')")
done
floor_median=$(printf '%s\n' "${floor_times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "   bare Qt Widgets program, median: $floor_median ms (runs: ${floor_times[*]})"

echo "== Panel and statistics page open, 10 datagrams/s, $seconds s"
report_file="$work/open.txt"
(run_console --open-statistics --quit-after $((seconds + 1)) >"$report_file") &
runner=$!
sleep $((seconds - 2))
pid=$(pgrep -n -f "$console --data-dir $work/data" || true)
[[ -n $pid ]] && memory_kinds "$pid" | sed 's/^/   resident kB, /'
wait $runner
sed 's/^/   /' "$report_file"
cpu=$(awk '/cpu-percent/ {print $7}' "$report_file")
rss=$(awk '/peak-rss-kb/ {print $3}' "$report_file")
echo "   CPU: $cpu % of one core (target < 0.3 %)"
echo "   peak RSS: $((rss / 1024)) MB (target < 28 MB)"
report=$(run_floor --seconds "$seconds")
echo "$report" | grep -v first-shown | grep -v startup-trace | sed 's/^/   bare Qt Widgets program, window shown: /'


echo "== In the tray with no window shown, 10 datagrams/s, $seconds s"
report=$(run_console --to-tray --quit-after $((seconds + 1)))
echo "$report" | grep -v first-shown | sed 's/^/   /'
cpu=$(echo "$report" | awk '/cpu-percent/ {print $7}')
echo "   CPU: $cpu % of one core (target < 0.1 %)"
report=$(run_floor --hidden --seconds "$seconds")
echo "$report" | sed 's/^/   bare Qt Widgets program, no window: /'
