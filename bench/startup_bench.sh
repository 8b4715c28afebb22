#!/usr/bin/env bash
# Start-up time of Folvane: from exec to its first library window in front
# ("windfront"), offscreen. The program quits there when FOLVANE_STARTUP_PROBE
# holds the exec time and prints "windfront <ms> ms". Prints the median of 10
# starts on a fresh home (each start on a new one: the library is made), and
# of 10 starts on a 100,000-book library (made once by startup_library).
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
trap 'rm -rf "$work"' EXIT

# One start on home $1; prints the milliseconds.
start_once() {
    local home=$1
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
        QT_QPA_PLATFORM=offscreen FOLVANE_RESOURCES="$resources" \
        FOLVANE_STARTUP_PROBE="$(date +%s%N)" "$program" 2>/dev/null | awk '/^windfront/ { print $2 }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

fresh=$(for i in $(seq $runs); do mkdir -p "$work/fresh$i"; start_once "$work/fresh$i"; done | median)
echo "fresh home:            median of $runs starts: $fresh ms"

big="$work/big"
"$maker" "$big/Documents/Folvane Library" 100000 > /dev/null
start_once "$big" > /dev/null   # the preferences are written once, as on any second start
large=$(for i in $(seq $runs); do start_once "$big"; done | median)
echo "100,000-book library:  median of $runs starts: $large ms"
awk -v a="$fresh" -v b="$large" 'BEGIN { exit !(a < 600 && b < 600) }' && echo "both under 600 ms" || echo "OVER 600 ms"
