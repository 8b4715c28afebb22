#!/usr/bin/env bash
# Start-up time of Folvane on a virtual X display (Xvfb), from exec to:
#   windfront    its first library window in front (before anything is drawn)
#   firstpixels  the window's first frame on the display (painted, flushed,
#                and a round trip to the server come back)
#   firstbooks   the books view drawn with the first books of its list
# beside a bare Qt window (bench/bare_window: one QWidget of the window's
# size, the same first-pixels mark) on the same display. The program prints
# the marks when FOLVANE_STARTUP_PROBE holds the exec time, and quits after
# firstbooks with FOLVANE_STARTUP_PROBE_BOOKS set (its value: how many ms it
# stays after, then prints its memory peak, VmHWM: the "settled" start).
#
# For each library size (100,000 and 1,000,000 books unless given), on a
# library made by startup_library: 10 starts quiet and 10 busy, each beside a
# bare window's start; busy is while twice as many busy loops as the
# processors this bench may use run (a load of about twice the cores); the
# load average is printed beside. Then one start that stays 8 s for the
# memory, and, as an extra line, 10 quiet starts offscreen
# (QT_QPA_PLATFORM=offscreen). First, 10 starts on a fresh home.
#
# Goals: first pixels < 300 ms busy and within 1.5x the bare window's; books
# < 500 ms busy at 100,000; at 1,000,000 books < 0.5 s quiet and < 1 s busy,
# the process < 200 MB.
#
# Usage: bench/startup_bench.sh [build-dir] [books ...]
# STARTUP_BENCH_LIBRARIES=<folder>: the libraries are made there once and
# kept for later runs (a 1,000,000-book library takes minutes to make).
# Run it on the processors it may use: taskset -c 0-10 bench/startup_bench.sh
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
program="$build/bin/Folvane"
bare="$build/bin/bare_window"
maker="$build/bin/startup_library"
runs=10
for tool in "$program" "$bare" "$maker"; do
    if [ ! -x "$tool" ]; then
        echo "startup_bench: build Folvane, bare_window and startup_library first (FOLVANE_BENCH=ON): $tool" >&2
        exit 1
    fi
done
command -v Xvfb > /dev/null || { echo "startup_bench: Xvfb is not installed" >&2; exit 1; }
resources=$(cd "$(dirname "$0")/.." && pwd)/resources
work=$(mktemp -d)
chmod 700 "$work"
libraries=${STARTUP_BENCH_LIBRARIES:-$work/libraries}
mkdir -p "$libraries"
loops=()
xvfb=""
stop_loops() {
    local pid
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
    loops=()
}
finish() {
    stop_loops
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap finish EXIT

# A display of our own.
source "$(dirname "$0")/virtual_display.sh"
start_virtual_display "$work" startup_bench

# One start of Folvane on home $1, platform $2 ("xcb" or "offscreen"), staying
# $3 ms after its books ("front": quitting at its window in front, for a
# fresh home, whose new library shows no list); prints "<windfront> <firstpixels> <firstbooks>
# <peak kB>" ("-" for a mark not reached; the peak is the settled one when
# it stayed, else the one at firstbooks).
start_once() {
    local home=$1 platform=$2 stay=${3:-0} until=()
    [ "$stay" = front ] || until=(FOLVANE_STARTUP_PROBE_BOOKS="$stay")
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
        DISPLAY=":$display" QT_QPA_PLATFORM="$platform" FOLVANE_RESOURCES="$resources" \
        "${until[@]}" FOLVANE_STARTUP_PROBE="$(date +%s%N)" \
        timeout 120 "$program" 2>/dev/null |
        awk 'BEGIN { w = "-"; p = "-"; b = "-"; m = "-" }
             /^windfront/ { w = $2 }
             /^firstpixels/ { p = $2 }
             /^firstbooks/ { b = $2; m = $6 }
             /^settled/ { m = $6 }
             END { print w, p, b, m }'
}

# One start of the bare window; prints its first pixels.
bare_once() {
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work" DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
        FOLVANE_STARTUP_PROBE="$(date +%s%N)" timeout 30 "$bare" 2>/dev/null |
        awk 'BEGIN { p = "-" } /^firstpixels/ { p = $2 } END { print p }'
}

# Reads lines; prints "median best" of column $1 ("- -" if none).
column_figures() {
    awk -v c="$1" '$c != "-" { v[++n] = $c + 0 }
        END {
            if (!n) { print "- -"; exit }
            for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%.1f %.1f\n", m, v[1]
        }'
}
median_of() { column_figures "$1" < "$2" | cut -d' ' -f1; }

# $1 label, $2 the program's starts, $3 the bare window's (or none).
report() {
    local label=$1 file=$2 bares=${3:-} wm pm pb bm bb xm
    read -r wm _ < <(column_figures 1 < "$file")
    read -r pm pb < <(column_figures 2 < "$file")
    read -r bm bb < <(column_figures 3 < "$file")
    printf "%-34s first pixels %7s ms (best %s), first books %7s ms (best %s), window in front %s ms; %d starts\n" \
        "$label" "$pm" "$pb" "$bm" "$bb" "$wm" "$(wc -l < "$file")"
    if [ -n "$bares" ]; then
        read -r xm _ < <(column_figures 1 < "$bares")
        awk -v p="$pm" -v x="$xm" -v l="$label" 'BEGIN {
            r = (p != "-" && x != "-" && x > 0) ? sprintf("%.2fx", p / x) : "-"
            printf "%-34s bare Qt window first pixels %7s ms; the program at %s of it\n", "", x, r }'
    fi
}

# $1 platform, $2 home, $3 output file, $4 the bare window's file (or none).
starts() {
    local home=$2 platform=$1 out=$3 bares=${4:-} i
    : > "$out"
    [ -z "$bares" ] || : > "$bares"
    for i in $(seq $runs); do
        start_once "$home" "$platform" >> "$out"
        [ -z "$bares" ] || bare_once >> "$bares"
    done
}

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
met() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "-" && v + 0 < g + 0) ? "met" : "NOT MET" }'; }
start_loops() {
    local i
    for i in $(seq $((2 * $(nproc)))); do
        ( while :; do :; done ) &
        loops+=($!)
    done
    sleep 5   # the load average follows slowly; the loops are running from here on
}

echo "display :$display (Xvfb), $(nproc) processors for this bench"
fresh="$work/fresh.txt"
: > "$fresh"
for i in $(seq $runs); do mkdir -p "$work/fresh$i"; start_once "$work/fresh$i" xcb front >> "$fresh"; done
read -r fm fb < <(column_figures 1 < "$fresh")
printf "%-34s window in front %s ms (best %s); %d starts\n" "fresh home, quiet:" "$fm" "$fb" "$(wc -l < "$fresh")"

summary=()
for books in "${sizes[@]}"; do
    home="$libraries/home-$books"
    if [ ! -e "$home/Documents/Folvane Library/Folvane.fvl" ] || [ -e "$home/.making" ]; then
        rm -rf "$home"
        mkdir -p "$home"
        touch "$home/.making"
        echo "making a library of $books books (not measured)..."
        "$maker" "$home/Documents/Folvane Library" "$books" > /dev/null
        rm -f "$home/.making"
    fi
    start_once "$home" xcb > /dev/null   # the preferences are written once, as on any second start
    label=$(printf "%'d books" "$books")

    echo "load average before the quiet starts: $(loadavg)"
    starts xcb "$home" "$work/quiet-$books.txt" "$work/bare-quiet-$books.txt"
    report "$label, quiet:" "$work/quiet-$books.txt" "$work/bare-quiet-$books.txt"

    start_loops
    echo "busy: $((2 * $(nproc))) busy loops on $(nproc) processors; load average $(loadavg)"
    starts xcb "$home" "$work/busy-$books.txt" "$work/bare-busy-$books.txt"
    echo "load average after the busy starts: $(loadavg)"
    stop_loops
    report "$label, busy:" "$work/busy-$books.txt" "$work/bare-busy-$books.txt"

    settled=$(start_once "$home" xcb 8000 | cut -d' ' -f4)
    peak=$(awk -v k="$settled" 'BEGIN { print k == "-" ? "-" : sprintf("%.0f", k / 1024) }')
    printf "%-34s memory peak of the process %s MB (8 s after its first books)\n" "$label:" "$peak"

    starts offscreen "$home" "$work/offscreen-$books.txt"
    report "$label, offscreen, quiet:" "$work/offscreen-$books.txt"

    qp=$(median_of 2 "$work/quiet-$books.txt"); qb=$(median_of 3 "$work/quiet-$books.txt")
    bp=$(median_of 2 "$work/busy-$books.txt"); bb=$(median_of 3 "$work/busy-$books.txt")
    xb=$(median_of 1 "$work/bare-busy-$books.txt")
    bound=$(awk -v x="$xb" 'BEGIN { print x == "-" ? "-" : 1.5 * x }')
    summary+=("$(printf "%-60s %s (%s ms)" "$label: first pixels < 300 ms busy" "$(met "$bp" 300)" "$bp")")
    summary+=("$(printf "%-60s %s (%s ms; bare %s ms)" "$label: first pixels within 1.5x the bare window busy" "$(met "$bp" "$bound")" "$bp" "$xb")")
    if [ "$books" -ge 1000000 ]; then
        summary+=("$(printf "%-60s %s (%s ms)" "$label: books < 500 ms quiet" "$(met "$qb" 500)" "$qb")")
        summary+=("$(printf "%-60s %s (%s ms)" "$label: books < 1000 ms busy" "$(met "$bb" 1000)" "$bb")")
        summary+=("$(printf "%-60s %s (%s MB)" "$label: process < 200 MB" "$(met "$peak" 200)" "$peak")")
    else
        summary+=("$(printf "%-60s %s (%s ms)" "$label: books < 500 ms busy" "$(met "$bb" 500)" "$bb")")
    fi
done
printf "%s\n" "${summary[@]}"
