#!/usr/bin/env bash
# The first Read of a process to its first page painted (reader_first_read),
# offscreen, the engine not started ahead: the median and best of 10
# processes, with the processor time (ours and the engine's processes).
# Goal: < 1 s.
# Usage: bench/reader_first_read_bench.sh [build-dir or the program] [runs]
set -euo pipefail

build=${1:-build}
runs=${2:-10}
program="$build/bench/reader_first_read"
[ -x "$program" ] || program="$build/bin/reader_first_read"
[ -f "$build" ] && program="$build"
if [ ! -x "$program" ]; then
    echo "reader_first_read_bench: build reader_first_read first" >&2
    exit 1
fi
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT

for ((i = 0; i < runs; ++i)); do
    env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen "$program" 2>/dev/null |
        awk '/^first page/ { print $3, $6, $9, $17, $23 }'
done > "$work/figures"

awk -v runs="$runs" '
    { wall[++n] = $1; ours[n] = $2; engine[n] = $3; shown[n] = $4; address[n] = $5 }
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        if (!n) { print "reader_first_read_bench: no Read painted its first page"; exit 1 }
        m = median(wall, n); best = wall[1]
        printf "first Read to first page painted: median %.1f ms, best %.1f ms over %d of %d runs; medians: processor %.1f ms ours, %.1f ms the engine'"'"'s processes; the window at %.1f ms, the page'"'"'s address at %.1f ms\n", m, best, n, runs, median(ours, n), median(engine, n), median(shown, n), median(address, n)
        printf "goal < 1000 ms: %s\n", m < 1000 ? "met" : "NOT met"
    }' "$work/figures"
