#!/usr/bin/env bash
# The shared library's web server: a library of 10,000 generated books in 20
# genres (default covers) is shared, or with --books N the cached standard
# library of N books with a cover each (FOLVANE_BENCH_CACHE, never changed);
# its pages are generated (the server program prints the generation rate and
# a first-page time), then wrk (5 s a run, 64 keep-alive connections) asks for a
# genre's "page_1.html" and for a cover through our server and through
# Debian's nginx serving the same web folder in the same run, the two
# taking turns over a few rounds, and for a genre link "/{gnr:...}" (ours
# alone).
# Prints the figures and the goal lines.
#
# Usage: bench/websharing_bench.sh [build-dir] [--books N]
# Needs: the websharing_serve program of the build, nginx, wrk, python3.
# Environment: WEBSHARING_BENCH_THREADS (server I/O threads, nginx workers
# and wrk threads alike; default 4), WEBSHARING_BENCH_DURATION (a run; default
# 5s), WEBSHARING_BENCH_ROUNDS (default 3).
set -euo pipefail

build=build
books=()
while [ $# -gt 0 ]; do
    case $1 in
        --books) books=(--books "$2"); shift 2 ;;
        *) build=$1; shift ;;
    esac
done
serve="$build/bin/websharing_serve"
threads=${WEBSHARING_BENCH_THREADS:-4}
duration=${WEBSHARING_BENCH_DURATION:-5s}
rounds=${WEBSHARING_BENCH_ROUNDS:-3}
connections=64

bench_name=websharing_bench
. "$(dirname "$0")/nginx_peer.sh"

# Requests per second that wrk measured for one path on a port.
measure() { wrk_rate "$1" "$2"; }

# Our server: makes the library, generates the pages, then serves.
ours_port=$(free_port)
"$serve" "$work/library" "$ours_port" "$threads" "${books[@]}" >"$work/serve.log" 2>"$work/serve.err" &
pids+=($!)
for _ in $(seq 1 2400); do
    grep -q '^READY ' "$work/serve.log" && break
    sleep 0.5
done
if ! grep -q '^READY ' "$work/serve.log"; then
    echo "websharing_bench: the server did not get ready" >&2
    cat "$work/serve.err" >&2
    exit 1
fi
grep -v '^READY ' "$work/serve.log"
read -r _ web genre cover genre_link < <(grep '^READY ' "$work/serve.log")

# nginx over the same web folder.
start_nginx "$web" "text/html html; image/jpeg jpg; text/css css; image/png png;" "$work/library" "$web" "$web/$genre"

page="/$genre/page_1.html"
echo "wrk: $threads threads, $connections connections, $duration a run, $rounds rounds"
# The two servers take turns within each round, the one that goes first
# alternating, so that a change of the machine's load between runs weighs
# on both; the goal is held against the median of the rounds' ratios.
page_ratios=()
cover_ratios=()
pair() { # label path round -> prints "ours nginx"
    local ours theirs
    if [ $(($3 % 2)) -eq 1 ]; then
        ours=$(measure "$ours_port" "$2"); theirs=$(measure "$nginx_port" "$2")
    else
        theirs=$(measure "$nginx_port" "$2"); ours=$(measure "$ours_port" "$2")
    fi
    echo "$ours $theirs"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for round in $(seq 1 "$rounds"); do
    read -r ours_page nginx_page < <(pair page "$page" "$round")
    read -r ours_cover nginx_cover < <(pair cover "/$cover" "$round")
    page_ratios+=("$(ratio "$ours_page" "$nginx_page")")
    cover_ratios+=("$(ratio "$ours_cover" "$nginx_cover")")
    echo "round $round: page $page: ours $ours_page, nginx $nginx_page requests/s (ratio ${page_ratios[-1]});" \
        "cover /$cover: ours $ours_cover, nginx $nginx_cover requests/s (ratio ${cover_ratios[-1]})"
done
ours_genre=$(measure "$ours_port" "$genre_link")
echo "genre link $genre_link: ours $ours_genre requests/s"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
goal() {
    awk -v what="$1" -v r="$2" -v goal="$3" -v all="$4" 'BEGIN {
        printf "goal %s: %s (median ratio %.2f of %s, goal at least %.2f)\n", what, (r >= goal ? "met" : "NOT MET"), r, all, goal }'
}
goal "page against nginx" "$(median "${page_ratios[@]}")" 1.0 "${page_ratios[*]}"
goal "cover against nginx" "$(median "${cover_ratios[@]}")" 1.0 "${cover_ratios[*]}"
awk -v a="$ours_genre" 'BEGIN { printf "goal genre link: %s (%.0f requests/s, goal at least 10000)\n", (a >= 10000 ? "met" : "NOT MET"), a }'
