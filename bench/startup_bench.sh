#!/usr/bin/env bash
# Start-up time of Folvane as the screen shows it, on a virtual X display
# (Xvfb): a watcher of the screen (bench/screen_watch, through the X Damage
# extension) starts the program and counts from its exec to
#   first pixels  the first drawing on the screen (the window's background
#                 included)
#   settled       the last drawing before the screen stayed unchanged for
#                 a second: the window with its books drawn
# beside its floor, started the same way on the same display in alternate
# rounds: a Qt main window of the same size with a menu bar, a tool bar and
# a list of 60 rows (bench/floor_window), what any Qt program that shows
# such a window draws at the least. The program's own marks (its probe,
# FOLVANE_STARTUP_PROBE: first frame flushed, first books drawn) are
# printed beside, for comparison with what the screen shows.
#
# For each library size (100,000 and 1,000,000 books unless given), on a
# library made by startup_library: 10 starts quiet and 10 busy, each beside
# a start of the floor; busy is while twice as many busy loops as the
# processors this bench may use run (a load of about twice the cores); the
# load average is printed beside. Then one start that stays 8 s for the
# memory. First, 10 starts on a fresh home (the program's window in front).
#
# Goals: first pixels < 300 ms busy and within 1.3x the floor's busy; books
# on the screen < 500 ms busy at 100,000; at 1,000,000 books on the screen
# < 0.5 s quiet and < 1 s busy, the process < 200 MB.
#
# Usage: bench/startup_bench.sh [build-dir] [books ...]
# STARTUP_BENCH_LIBRARIES=<folder>: the libraries are made there once and
# kept for later runs (a 1,000,000-book library takes minutes to make).
# STARTUP_BENCH_SHOTS=<folder>: the settled screen of the last busy start of
# each (the program's and the floor's) is kept there as a PPM picture.
# Run it on the processors it may use: taskset -c 0-3 bench/startup_bench.sh
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
program="$build/bin/Folvane"
floor="$build/bin/floor_window"
watch="$build/bin/screen_watch"
maker="$build/bin/startup_library"
runs=10
for tool in "$program" "$floor" "$watch" "$maker"; do
    if [ ! -x "$tool" ]; then
        echo "startup_bench: build Folvane, floor_window, screen_watch and startup_library first (FOLVANE_BENCH=ON;" \
             "screen_watch wants scripts/install-deps.sh --bench): $tool" >&2
        exit 1
    fi
done
command -v Xvfb > /dev/null || { echo "startup_bench: Xvfb is not installed" >&2; exit 1; }
resources=$(cd "$(dirname "$0")/.." && pwd)/resources
work=$(mktemp -d)
chmod 700 "$work"
libraries=${STARTUP_BENCH_LIBRARIES:-$work/libraries}
shots=${STARTUP_BENCH_SHOTS:-}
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
source "$(dirname "$0")/library_home.sh"
start_virtual_display "$work" startup_bench

# The program's environment on home $1.
program_env() {
    echo PATH=/usr/bin:/bin HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_RUNTIME_DIR="$work" DISPLAY=":$display" \
        QT_QPA_PLATFORM=xcb FOLVANE_RESOURCES="$resources"
}

# Reads a watch's output (screen_watch's lines and the program's probe's);
# prints "<first change> <settled> <probe first pixels> <probe first books>"
# ("-" for what was not reached).
watch_figures() {
    awk 'BEGIN { c = "-"; s = "-"; p = "-"; b = "-" }
         /^firstchange/ { c = $2 }
         /^settled [0-9.]+ ms$/ { s = $2 }
         /^firstpixels/ { p = $2 }
         /^firstbooks/ { b = $2 }
         END { print c, s, p, b }'
}

# screen_watch on our display with the arguments given. A start it could not
# watch (the display refused it, no process could be made, the program
# ended or drew nothing) is a row of "-" and its reason on standard error,
# not the end of the bench: a busy machine refuses now and then.
watched() {
    local rc=0
    DISPLAY=":$display" "$watch" "$@" 2> "$work/watch.err" || rc=$?
    [ "$rc" = 0 ] ||
        echo "startup_bench: a start was not watched ($(grep '^screen_watch:' "$work/watch.err" | tail -1 || true); rc $rc)" >&2
}

# One start of Folvane on home $1 watched from the screen; $2 a file for the
# settled screen (or none). The program stays long after its books: the
# watcher ends it once the screen has settled.
watch_once() {
    local home=$1 shot=() env_
    [ -z "${2:-}" ] || shot=(--shot "$2")
    read -r -a env_ < <(program_env "$home")
    watched --timeout 60000 "${shot[@]}" -- env -i "${env_[@]}" \
        FOLVANE_STARTUP_PROBE="$(date +%s%N)" FOLVANE_STARTUP_PROBE_BOOKS=30000 "$program" | watch_figures
}

# One start of the floor window watched from the screen; $1 as above.
floor_once() {
    local shot=()
    [ -z "${1:-}" ] || shot=(--shot "$1")
    watched --timeout 30000 "${shot[@]}" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work" \
        DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$floor" | watch_figures
}

# One start of Folvane on home $1 by its probe alone, staying $2 ms after its
# books ("front": quitting at its window in front, for a fresh home, whose
# new library shows no list); prints "<windfront> <peak kB>" ("-" for a mark
# not reached; the peak is the settled one when it stayed).
probe_once() {
    local home=$1 stay=${2:-0} until=() env_
    [ "$stay" = front ] || until=(FOLVANE_STARTUP_PROBE_BOOKS="$stay")
    read -r -a env_ < <(program_env "$home")
    env -i "${env_[@]}" "${until[@]}" FOLVANE_STARTUP_PROBE="$(date +%s%N)" timeout 120 "$program" 2>/dev/null |
        awk 'BEGIN { w = "-"; m = "-" }
             /^windfront/ { w = $2 }
             /^firstbooks/ { m = $6 }
             /^settled/ { m = $6 }
             END { print w, m }'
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

# $1 label, $2 the program's starts, $3 the floor's.
report() {
    local label=$1 file=$2 floors=$3 cm cb sm sb pm bm fc fs
    read -r cm cb < <(column_figures 1 < "$file")
    read -r sm sb < <(column_figures 2 < "$file")
    read -r pm _ < <(column_figures 3 < "$file")
    read -r bm _ < <(column_figures 4 < "$file")
    read -r fc _ < <(column_figures 1 < "$floors")
    read -r fs _ < <(column_figures 2 < "$floors")
    printf "%-28s on the screen: first pixels %7s ms (best %s), books settled %7s ms (best %s); %d starts\n" \
        "$label" "$cm" "$cb" "$sm" "$sb" "$(grep -vc '^- ' "$file" || true)"
    printf "%-28s the program's probe: first frame %s ms, first books %s ms\n" "" "$pm" "$bm"
    awk -v p="$cm" -v x="$fc" -v s="$fs" -v l="$label" 'BEGIN {
        r = (p != "-" && x != "-" && x > 0) ? sprintf("%.2fx", p / x) : "-"
        printf "%-28s the floor (main window, menus, tools, 60 rows): first pixels %s ms, settled %s ms; the program at %s of its first pixels\n", "", x, s, r }'
}

# $1 home, $2 the program's file, $3 the floor's, $4 a name for the last
# round's screens (or none).
starts() {
    local home=$1 out=$2 floors=$3 name=${4:-} i shot= floorShot=
    : > "$out"
    : > "$floors"
    for i in $(seq $runs); do
        if [ -n "$shots" ] && [ -n "$name" ] && [ "$i" = "$runs" ]; then
            shot="$shots/startup-$name.ppm"
            floorShot="$shots/startup-floor-$name.ppm"
        fi
        watch_once "$home" "$shot" >> "$out"
        floor_once "$floorShot" >> "$floors"
    done
}

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
met() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "-" && v + 0 < g + 0) ? "met" : "NOT MET" }'; }
at_most() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "-" && g != "-" && v + 0 <= g + 0) ? "met" : "NOT MET" }'; }
start_loops() {
    local i
    for i in $(seq $((2 * $(nproc)))); do
        ( while :; do :; done ) &
        loops+=($!)
    done
    sleep 5   # the load average follows slowly; the loops are running from here on
}

[ -z "$shots" ] || mkdir -p "$shots"
echo "display :$display (Xvfb), $(nproc) processors for this bench"
fresh="$work/fresh.txt"
: > "$fresh"
for i in $(seq $runs); do mkdir -p "$work/fresh$i"; probe_once "$work/fresh$i" front >> "$fresh"; done
read -r fm fb < <(column_figures 1 < "$fresh")
printf "%-28s window in front %s ms (best %s), by the program's probe; %d starts\n" "fresh home, quiet:" "$fm" "$fb" \
    "$(wc -l < "$fresh")"

summary=()
for books in "${sizes[@]}"; do
    home="$libraries/home-$books"
    library_home "$home" "$books" "$maker"
    probe_once "$home" > /dev/null   # the preferences are written once, as on any second start
    label=$(printf "%'d books" "$books")

    echo "load average before the quiet starts: $(loadavg)"
    starts "$home" "$work/quiet-$books.txt" "$work/floor-quiet-$books.txt"
    report "$label, quiet:" "$work/quiet-$books.txt" "$work/floor-quiet-$books.txt"

    start_loops
    echo "busy: $((2 * $(nproc))) busy loops on $(nproc) processors; load average $(loadavg)"
    starts "$home" "$work/busy-$books.txt" "$work/floor-busy-$books.txt" "$books-busy"
    echo "load average after the busy starts: $(loadavg)"
    stop_loops
    report "$label, busy:" "$work/busy-$books.txt" "$work/floor-busy-$books.txt"

    settled=$(probe_once "$home" 8000 | cut -d' ' -f2)
    peak=$(awk -v k="$settled" 'BEGIN { print k == "-" ? "-" : sprintf("%.0f", k / 1024) }')
    printf "%-28s memory peak of the process %s MB (8 s after its first books)\n" "$label:" "$peak"

    qs=$(median_of 2 "$work/quiet-$books.txt")
    bp=$(median_of 1 "$work/busy-$books.txt"); bs=$(median_of 2 "$work/busy-$books.txt")
    fp=$(median_of 1 "$work/floor-busy-$books.txt")
    bound=$(awk -v x="$fp" 'BEGIN { print x == "-" ? "-" : 1.3 * x }')
    summary+=("$(printf "%-66s %s (%s ms)" "$label: first pixels < 300 ms busy" "$(met "$bp" 300)" "$bp")")
    summary+=("$(printf "%-66s %s (%s ms; the floor %s ms)" "$label: first pixels <= 1.3x the floor's busy" \
        "$(at_most "$bp" "$bound")" "$bp" "$fp")")
    if [ "$books" -ge 1000000 ]; then
        summary+=("$(printf "%-66s %s (%s ms)" "$label: books on the screen < 500 ms quiet" "$(met "$qs" 500)" "$qs")")
        summary+=("$(printf "%-66s %s (%s ms)" "$label: books on the screen < 1000 ms busy" "$(met "$bs" 1000)" "$bs")")
        summary+=("$(printf "%-66s %s (%s MB)" "$label: process < 200 MB" "$(met "$peak" 200)" "$peak")")
    else
        summary+=("$(printf "%-66s %s (%s ms)" "$label: books on the screen < 500 ms busy" "$(met "$bs" 500)" "$bs")")
    fi
done
printf "%s\n" "${summary[@]}"
