#!/usr/bin/env bash
# Measures the console offscreen against one simulated receiver on loopback:
#   - start-up to the first shown console window with a device list present (the 100 ms probe
#     included), the median of several runs;
#   - CPU time of the running console with the status panel and statistics page open while the
#     receiver sends 10 datagrams a second, over 30 s;
#   - peak resident memory of that run.
# Usage: tools/measure-console.sh [BUILD_DIR] [STARTUP_RUNS]
# Needs the default status port 6516 and 127.0.0.71 free, and no console running.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
console="$build/src/app/q58-console"
sim="$build/tools/q58sim/q58-sim"
[[ -x $console && -x $sim ]] || { echo "build q58-console and q58-sim in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run"

# DeviceList.cfg: selected index 0, one entry (type 3, 127.0.0.71, 02-51-58-00-00-01, port
# 6516), 31 empty slots: 456 bytes, little-endian.
{
    printf '\x00\x00\x00\x00\x01\x00\x00\x00'
    printf '\x03\x7f\x00\x00\x47\x02\x51\x58\x00\x00\x01\x00\x74\x19'
    head -c $((31 * 14)) /dev/zero
} >"$work/data/DeviceList.cfg"

"$sim" --address 127.0.0.71 --period 100 --status-port 6516 --duration 120 >"$work/sim.log" &
sim_pid=$!
sleep 0.5

run_console() {
    Q58_LAUNCHED_AT_NS=$(date +%s%N) QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" \
        "$console" --data-dir "$work/data" --report-usage "$@" 2>&1 >/dev/null |
        grep '^q58-console:' || true
}

echo "== Start-up to the first shown window ($runs runs, device list present, offscreen)"
times=()
for ((i = 0; i < runs; ++i)); do
    shown=$(run_console --quit-after 1 | awk '/first-shown-ms/ {print $3}')
    times+=("$shown")
done
printf '   runs (ms): %s\n' "${times[*]}"
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "   median: $median ms (target < 250 ms)"

echo "== Running with the panel and statistics page open, 10 datagrams/s, 30 s"
report=$(run_console --open-statistics --quit-after 31)
echo "$report" | sed 's/^/   /'
cpu=$(echo "$report" | awk '/cpu-percent/ {print $7}')
rss=$(echo "$report" | awk '/peak-rss-kb/ {print $3}')
echo "   CPU: $cpu % of one core (target < 1 %)"
echo "   peak RSS: $((rss / 1024)) MB (target < 50 MB)"
