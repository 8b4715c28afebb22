#!/usr/bin/env bash
# Start-up time of Folvane: from exec to its first library window in front
# ("windfront"), offscreen. The program quits there when FOLVANE_STARTUP_PROBE
# holds the exec time and prints "windfront <ms> ms" (and, where it has
# them, the processor time of its interface thread and of the whole process
# until then).
#
# Prints the median and best of 10 starts on a fresh home (each start on a
# new one: the library is made), and of 10 starts on a 100,000-book library
# (made once by startup_library), quiet and busy. Busy is the same library
# while the bench keeps twice as many busy loops as there are processors it
# may use running (a load of about twice the cores); they are stopped after,
# and the load average is printed beside the figures.
# Goal: the 100,000-book library < 300 ms busy.
# Usage: bench/startup_bench.sh [build-dir]
set -euo pipefail

build=${1:-build}
program="$build/bin/Folvane"
maker="$build/bench/startup_library"
[ -x "$maker" ] || maker="$build/bin/startup_library"
runs=10
if [ ! -x "$program" ] || [ ! -x "$maker" ]; then
    echo "startup_bench: build Folvane and startup_library first" >&2
    exit 1
fi
resources=$(cd "$(dirname "$0")/.." && pwd)/resources
work=$(mktemp -d)
chmod 700 "$work"
loops=()
stop_loops() {
    local pid
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
    loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT

# One start on home $1; prints "<wall ms> <interface thread ms> <process ms>
# <main ms>": the processor times until the window, and the time from exec
# to main (the loading of the program and its libraries); "-" where the
# program does not give them.
start_once() {
    local home=$1
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
        QT_QPA_PLATFORM=offscreen FOLVANE_RESOURCES="$resources" \
        FOLVANE_STARTUP_PROBE="$(date +%s%N)" "$program" 2>/dev/null |
        awk '/^windfront/ { t = "-"; p = "-"; m = "-"
                            for (i = 3; i < NF; ++i) {
                                if ($i == "thread") t = $(i + 1)
                                if ($i == "process") p = $(i + 1)
                                if ($i ~ /main$/ && $(i + 1) == "at") m = $(i + 2)
                            }
                            print $2, t, p, m }'
}

# Reads lines of start_once; prints "median best" of column $1 ("-" if none).
column_figures() {
    awk -v c="$1" '$c != "-" { v[++n] = $c + 0 }
        END {
            if (!n) { print "- -"; exit }
            for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%.1f %.1f\n", m, v[1]
        }'
}

# Prints one row: label, then the starts' figures read from file $2.
report() {
    local label=$1 file=$2 wall_median wall_best thread_median process_median main_median
    read -r wall_median wall_best < <(column_figures 1 < "$file")
    read -r thread_median _ < <(column_figures 2 < "$file")
    read -r process_median _ < <(column_figures 3 < "$file")
    read -r main_median _ < <(column_figures 4 < "$file")
    printf "%-24s median %s ms, best %s ms over %d starts; medians: main reached at %s ms, processor %s ms interface thread, %s ms process\n" \
        "$label" "$wall_median" "$wall_best" "$(wc -l < "$file")" "$main_median" "$thread_median" "$process_median"
}

# The median wall time of file $1.
wall_median() {
    column_figures 1 < "$1" | cut -d' ' -f1
}

fresh_file="$work/fresh.txt"
for i in $(seq $runs); do mkdir -p "$work/fresh$i"; start_once "$work/fresh$i"; done > "$fresh_file"
report "fresh home, quiet:" "$fresh_file"
fresh=$(wall_median "$fresh_file")

big="$work/big"
"$maker" "$big/Documents/Folvane Library" 100000 > /dev/null
start_once "$big" > /dev/null   # the preferences are written once, as on any second start
quiet_file="$work/quiet.txt"
echo "load average before the quiet starts: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq $runs); do start_once "$big"; done > "$quiet_file"
report "100,000 books, quiet:" "$quiet_file"
quiet=$(wall_median "$quiet_file")

# Busy: twice as many loops as the processors this bench may use.
cores=$(nproc)
for i in $(seq $((2 * cores))); do
    ( while :; do :; done ) &
    loops+=($!)
done
sleep 5   # the load average follows slowly; the loops are running from here on
busy_file="$work/busy.txt"
echo "busy: $((2 * cores)) busy loops on $cores processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq $runs); do start_once "$big"; done > "$busy_file"
echo "load average after the busy starts: $(cut -d' ' -f1-3 /proc/loadavg)"
stop_loops
report "100,000 books, busy:" "$busy_file"
busy=$(wall_median "$busy_file")

awk -v b="$busy" 'BEGIN { exit !(b != "-" && b < 300) }' && met="met" || met="NOT MET"
printf "%-52s %s  (busy median %s ms; quiet %s ms; fresh home %s ms)\n" \
    "100,000-book library to the first window < 300 ms busy" "$met" "$busy" "$quiet" "$fresh"
