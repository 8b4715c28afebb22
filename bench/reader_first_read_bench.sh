#!/usr/bin/env bash
# The first Read of a process to its first page painted (reader_first_read),
# offscreen, the engine not started ahead: the median and best of 10
# processes, with the processor time (ours and the engine's processes) and
# the longest the event loop was held between Read and the first page.
# With a number of busy loops (a load; about twice the processors the run
# may use), they spin beside the runs and stop with them.
# Goal: < 1 s, also under load; the event loop held < 50 ms at a time.
# With "warm-up" the engine is first started ahead as the application starts
# it after its first window's paint, and the Read comes once it has: the
# start's longest hold is given too (goal < 50 ms), then the Read's figures.
# Usage: bench/reader_first_read_bench.sh [build-dir or the program] [runs] [busy loops] [warm-up]
set -euo pipefail

build=${1:-build}
runs=${2:-10}
busy=${3:-0}
mode=()
[ "${4:-}" = warm-up ] && mode=(--warm-up)
program="$build/bench/reader_first_read"
[ -x "$program" ] || program="$build/bin/reader_first_read"
[ -f "$build" ] && program="$build"
if [ ! -x "$program" ]; then
    echo "reader_first_read_bench: build reader_first_read first" >&2
    exit 1
fi
work=$(mktemp -d)
chmod 700 "$work"
spinners=()
stop() {
    for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop EXIT
for ((i = 0; i < busy; ++i)); do
    sh -c 'while :; do :; done' &
    spinners+=($!)
done

for ((i = 0; i < runs; ++i)); do
    env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen "$program" "${mode[@]}" 2>/dev/null |
        awk '/^warm-up [0-9]/ { warm = $10; warmOwn = substr($12, 2) }
             /^first page/ { print $3, $6, $9, $17, $23, $31, substr($33, 2), (warm == "" ? -1 : warm), (warmOwn == "" ? -1 : warmOwn) }'
done > "$work/figures"

awk -v runs="$runs" -v busy="$busy" '
    { wall[++n] = $1; ours[n] = $2; engine[n] = $3; shown[n] = $4; address[n] = $5; held[n] = $6; own[n] = $7; warm[n] = $8; warmOwn[n] = $9 }
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    # A figure below zero (or a time of zero), or one of runs that did not
    # all paint, was not measured: never "met".
    function verdict(value, goal, zeroMeasured) {
        return failed || value < 0 || (!zeroMeasured && value == 0) ? "NOT MEASURED" : value < goal ? "met" : "NOT met"
    }
    END {
        if (!n) { print "reader_first_read_bench: no Read painted its first page"; exit 1 }
        # Every run counts: the goals of the runs that did paint would hide those that did not.
        if (n < runs) { printf "reader_first_read_bench: FAILED: %d of %d runs painted no first page\n", runs - n, runs; failed = 1 }
        ahead = warm[1] >= 0
        if (ahead) {
            warmLongest = 0
            for (i = 1; i <= n; ++i) if (warm[i] > warmLongest) warmLongest = warm[i]
            wm = median(warm, n)
            wom = median(warmOwn, n)
            printf "the start ahead held the event loop at most: median %.1f ms (%.1f ms its own), longest %.1f ms; goal < 50 ms (its own): %s\n", wm, wom, warmLongest, verdict(wom, 50, 1)
        }
        m = median(wall, n); best = wall[1]
        longest = 0
        for (i = 1; i <= n; ++i) if (held[i] > longest) longest = held[i]
        printf "first Read%s to first page painted%s: median %.1f ms, best %.1f ms over %d of %d runs; medians: processor %.1f ms ours, %.1f ms the engine'"'"'s processes; the window at %.1f ms, the page'"'"'s address at %.1f ms\n", (ahead ? " after the start ahead" : ""), busy ? " beside " busy " busy loops" : "", m, best, n, runs, median(ours, n), median(engine, n), median(shown, n), median(address, n)
        hm = median(held, n)
        om = median(own, n)
        printf "the event loop held at most: median %.1f ms (%.1f ms its own, without the waits for a processor), longest %.1f ms\n", hm, om, longest
        printf "goal < 1000 ms: %s; goal held < 50 ms (its own): %s\n", verdict(m, 1000, 0), verdict(om, 50, 1)
        exit failed
    }' "$work/figures"
