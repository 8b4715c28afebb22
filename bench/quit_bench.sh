#!/usr/bin/env bash
# File > Quit just after a large library has opened: from the Quit (its
# shortcut, Ctrl+Q, typed on a virtual X display with xdotool) to the end of
# the process, once the library window's first frame is on the display.
#
# For each library size (1,000,000 books unless given), on a library made by
# startup_library, 5 quits of each kind:
#   clean     the start after a Quit (the library ended cleanly)
#   unclean   the start after a kill (the end was not clean: the library
#             file's check starts as the library opens, and the Quit stops it)
#   cold      an unclean start with the system's file cache emptied first
#             (as root only: /proc/sys/vm/drop_caches); the window's first
#             reads (its count, its list) run from the disk then, and the
#             Quit stops them too
# Beside, once: SQLite's own quick_check of the same file (sqlite3), warm:
# what a Quit would wait for if it waited for the check.
#
# Goal: Quit < 0.5 s just after opening a 1,000,000-book library (every kind).
#
# Usage: bench/quit_bench.sh [build-dir] [books ...]
# STARTUP_BENCH_LIBRARIES=<folder>: the libraries are made there once and
# kept for later runs, shared with startup_bench.sh.
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)
program="$build/bin/Folvane"
maker="$build/bin/startup_library"
runs=5
for tool in "$program" "$maker"; do
    if [ ! -x "$tool" ]; then
        echo "quit_bench: build Folvane and startup_library first (FOLVANE_BENCH=ON): $tool" >&2
        exit 1
    fi
done
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "quit_bench: $tool is not installed" >&2; exit 1; }
done
resources=$(cd "$(dirname "$0")/.." && pwd)/resources
# The language the libraries are made in (startup_library runs in this
# shell's): its sort keys are current only for the program in the same one,
# else every start sorts the whole library's titles anew, a Quit waiting.
lang=${LANG:-C.UTF-8}
work=$(mktemp -d)
chmod 700 "$work"
libraries=${STARTUP_BENCH_LIBRARIES:-$work/libraries}
mkdir -p "$libraries"
xvfb=""
running=""
finish() {
    [ -z "$running" ] || { kill -9 "$running" 2>/dev/null || true; wait "$running" 2>/dev/null || true; }
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap finish EXIT

# A display of our own.
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/library_home.sh"
start_virtual_display "$work" quit_bench

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts Folvane on home $1 and waits for its first frame; the probe keeps
# it running (it would quit only long after its first books).
start_shown() {
    local home=$1 out=$work/out.txt
    : > "$out"
    env -i PATH=/usr/bin:/bin LANG="$lang" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
        DISPLAY=":$display" QT_QPA_PLATFORM=xcb FOLVANE_RESOURCES="$resources" \
        FOLVANE_STARTUP_PROBE=1 FOLVANE_STARTUP_PROBE_BOOKS=600000 \
        "$program" > "$out" 2>/dev/null &
    running=$!
    for i in $(seq 1200); do
        grep -q '^firstpixels' "$out" && return 0
        kill -0 "$running" 2>/dev/null || break
        sleep 0.05
    done
    echo "quit_bench: the window never showed" >&2
    return 1
}

# Types Ctrl+Q into the running program's window; prints the ms until it ended.
quit_timed() {
    local window="" started ended
    for i in $(seq 100); do
        window=$(DISPLAY=":$display" xdotool search --onlyvisible --pid "$running" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "quit_bench: no window of process $running" >&2; return 1; }
    DISPLAY=":$display" xdotool windowfocus --sync "$window" 2>/dev/null || true
    started=$(now_ms)
    DISPLAY=":$display" xdotool key --clearmodifiers ctrl+q
    while kill -0 "$running" 2>/dev/null; do
        [ $(( $(now_ms) - started )) -lt 60000 ] || { echo "quit_bench: no end 60 s after Quit" >&2; break; }
        sleep 0.005
    done
    ended=$(now_ms)
    wait "$running" 2>/dev/null || true
    running=""
    echo $(( ended - started ))
}

# Leaves the library of home $1 as a kill leaves it.
killed_start() {
    start_shown "$1"
    kill -9 "$running"
    wait "$running" 2>/dev/null || true
    running=""
}

drop_caches() {
    sync
    echo 3 > /proc/sys/vm/drop_caches
}

# Reads ms, one a line; prints "median worst".
figures() {
    sort -n | awk '{ v[++n] = $1 } END { if (!n) { print "- -"; exit } m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; print m, v[n] }'
}
met() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "-" && v + 0 < g + 0) ? "met" : "NOT MET" }'; }

summary=()
for books in "${sizes[@]}"; do
    home="$libraries/home-$books"
    library_home "$home" "$books" "$maker"
    label=$(printf "%'d books" "$books")
    file="$home/Documents/Folvane Library/Folvane.fvl"
    echo "$label: $(( $(stat -c %s "$file") / 1000000 )) MB"
    start_shown "$home" && quit_timed > /dev/null   # the preferences written once; the library ended cleanly

    if command -v sqlite3 > /dev/null; then
        sqlite3 -readonly "$file" "PRAGMA quick_check(5)" > /dev/null   # warms the file cache
        started=$(now_ms)
        sqlite3 -readonly "$file" "PRAGMA quick_check(5)" > /dev/null
        printf "%-40s sqlite3's quick_check %s ms, warm\n" "$label:" "$(( $(now_ms) - started ))"
    fi
    kinds=(clean unclean)
    [ "$(id -u)" -ne 0 ] || kinds+=(cold)
    for kind in "${kinds[@]}"; do
        : > "$work/$kind.txt"
        for i in $(seq $runs); do
            case "$kind" in
            unclean) killed_start "$home" ;;
            cold) killed_start "$home"; drop_caches ;;
            esac
            start_shown "$home"
            quit_timed >> "$work/$kind.txt"
        done
        read -r median worst < <(figures < "$work/$kind.txt")
        printf "%-40s Quit %s ms (worst %s ms); %d quits\n" "$label, $kind:" "$median" "$worst" "$(wc -l < "$work/$kind.txt")"
        summary+=("$(printf "%-60s %s (%s ms, worst %s ms)" "$label, $kind: Quit < 500 ms" "$(met "$worst" 500)" "$median" "$worst")")
    done
done
echo
echo "goals:"
printf '  %s\n' "${summary[@]}"
