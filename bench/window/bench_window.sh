#!/usr/bin/env bash
# bench_window.sh -- what the desktop window costs: the program flying a scripted flight against the
# floor (the same present path showing one still page), both at 60 pages a second under Xvfb.
#
#   bench/window/bench_window.sh [BUILD_DIR] [SECONDS]     (defaults: build, 20)
#
# BUILD_DIR must hold aerovant and aerovant-present-floor. For each program the script measures, over
# the same stretch of SECONDS of steady running: CPU % of one core (utime + stime from /proc/PID/stat
# over wall time), the peak resident memory (VmHWM), and, from the backend's AEROVANT_STATS file,
# the pages shown per second and the missed ticks. It also shows what the X server spent meanwhile
# (it copies every page to its screen). Targets: aerovant within 1.25 x the floor's CPU, 60.0 pages
# a second, no missed tick. Needs Xvfb and xdotool. Set AEROVANT_PRESENT to compare present paths,
# TASKSET_CPU=N to pin both programs to core N.
set -euo pipefail

build=${1:-build}
seconds=${2:-20}
aerovant=$build/aerovant
floor=$build/aerovant-present-floor
for program in "$aerovant" "$floor"; do
    [[ -x $program ]] || { echo "bench_window: $program not built" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "bench_window: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own on a free display number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "bench_window: Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$work/display")

# The default airplane: a ground start with the engine idle.
printf '0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n256\nF\n' >"$work/plane.txt"

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() {   # utime + stime of a process, in clock ticks (fields 14 and 15, after the name)
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    set -- $stat
    echo $(( ${12} + ${13} ))
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
now() { date +%s.%N; }
wait_window() {   # the window titled Aerovant, given a few seconds to appear
    for _ in $(seq 100); do
        xdotool search --name '^Aerovant$' 2>/dev/null | head -n1 && return 0
        sleep 0.1
    done
    return 1
}
stat_of() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }
keys() { xdotool key --delay 60 "$@"; }

# Results, one line per program: name cpu% rss_mb pages/s missed x_server_cpu%
results=()
measure_start() { t0=$(now); c0=$(cpu_ticks "$1"); x0=$(cpu_ticks "$xvfb"); }
measure_end() {
    t1=$(now); c1=$(cpu_ticks "$1"); x1=$(cpu_ticks "$xvfb"); hwm=$(peak_kb "$1")
    cpu=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$clock_ticks" 'BEGIN { printf "%.1f", (b - a) / hz / (e - s) * 100 }')
    xcpu=$(awk -v a="$x0" -v b="$x1" -v s="$t0" -v e="$t1" -v hz="$clock_ticks" 'BEGIN { printf "%.1f", (b - a) / hz / (e - s) * 100 }')
    rss=$(awk -v k="$hwm" 'BEGIN { printf "%.1f", k / 1024 }')
}

pin=()
[[ -n ${TASKSET_CPU:-} ]] && pin=(taskset -c "$TASKSET_CPU")

# The program: title, full throttle, take-off, some stick work, quit.
AEROVANT_STATS=$work/aerovant.stats "${pin[@]}" "$aerovant" "$work/plane.txt" </dev/null >"$work/aerovant.out" 2>&1 &
app=$!
pids+=("$app")
window=$(wait_window) || { echo "bench_window: no aerovant window" >&2; exit 1; }
xdotool windowfocus "$window" 2>/dev/null || true
sleep 1
keys space
sleep 0.5
measure_start "$app"
keys a a a a a a a a a a a
step=$(awk -v s="$seconds" 'BEGIN { printf "%.2f", s / 8 }')
for group in "2 2" "8" "4 4" "6 6" "2" "6" "4" "8"; do
    sleep "$step"
    # shellcheck disable=SC2086
    keys $group
done
measure_end "$app"
keys q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || true
results+=("aerovant $cpu $rss $(stat_of "$work/aerovant.stats" pages_per_second) $(stat_of "$work/aerovant.stats" missed_ticks) $xcpu $(stat_of "$work/aerovant.stats" present)")

# The floor: the same window and pacing with a still page, over the same stretch of time.
AEROVANT_STATS=$work/floor.stats "${pin[@]}" "$floor" "$(awk -v s="$seconds" 'BEGIN { print s + 3 }')" </dev/null >"$work/floor.out" 2>&1 &
floorpid=$!
pids+=("$floorpid")
wait_window >/dev/null || { echo "bench_window: no floor window" >&2; exit 1; }
sleep 1.5
measure_start "$floorpid"
sleep "$seconds"
measure_end "$floorpid"
wait "$floorpid" || true
results+=("floor $cpu $rss $(stat_of "$work/floor.stats" pages_per_second) $(stat_of "$work/floor.stats" missed_ticks) $xcpu $(stat_of "$work/floor.stats" present)")

printf '%-10s %7s %8s %8s %7s %9s  %s\n' program "CPU %" "RSS MB" pages/s missed "X CPU %" present
for line in "${results[@]}"; do
    # shellcheck disable=SC2086
    printf '%-10s %7s %8s %8s %7s %9s  %s\n' $line
done
read -r _ app_cpu _ <<<"${results[0]}"
read -r _ floor_cpu _ <<<"${results[1]}"
awk -v a="$app_cpu" -v f="$floor_cpu" 'BEGIN { if (f > 0) printf "aerovant/floor CPU ratio: %.2f (target <= 1.25)\n", a / f }'
