#!/usr/bin/env bash
# Requests per second of our HTTP server against Debian's nginx, both
# serving the same folder of small pages on loopback, each measured by wrk
# (10 s, 64 keep-alive connections). Prints both figures and their ratio.
#
# Usage: bench/http_server_bench.sh [build-dir]
# Needs: the http_serve program of the build, nginx (nginx-light or nginx),
# wrk, python3. Environment: HTTP_BENCH_THREADS (server threads, nginx
# worker processes and wrk threads alike; default 4), HTTP_BENCH_DURATION
# (default 10s), HTTP_BENCH_ROUNDS (pairs of runs; default 2).
set -euo pipefail

build=${1:-build}
serve="$build/bin/http_serve"
threads=${HTTP_BENCH_THREADS:-4}
duration=${HTTP_BENCH_DURATION:-10s}
rounds=${HTTP_BENCH_ROUNDS:-2}
connections=64

bench_name=http_server_bench
. "$(dirname "$0")/nginx_peer.sh"

# The pages: 100 small HTML files of 1 to 2 KiB.
mkdir -p "$work/www"
for i in $(seq 1 100); do
    {
        printf '<!DOCTYPE html>\n<html><head><title>Page %d</title></head><body>\n' "$i"
        for j in $(seq 1 $((10 + i % 10))); do
            printf '<p>Paragraph %d of page %d: a line of ordinary text for the benchmark.</p>\n' "$j" "$i"
        done
        printf '</body></html>\n'
    } > "$work/www/page$i.html"
done
cat > "$work/pages.lua" <<'LUA'
local n = 0
request = function()
    n = n % 100 + 1
    return wrk.format("GET", "/page" .. n .. ".html")
end
LUA

# Requests per second that wrk measured on a port, over the 100 pages.
measure() { wrk_rate "$1" / -s "$work/pages.lua"; }

start_nginx "$work/www" "text/html html;"

ours_port=$(free_port)
"${run_unprivileged[@]}" "$serve" "$work/www" "$ours_port" "$threads" >/dev/null &
pids+=($!)
wait_for_port "$ours_port"

echo "wrk: $threads threads, $connections connections, $duration a run, 100 pages of 1-2 KiB"
ours_runs=()
nginx_runs=()
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
        ours_runs+=("$(measure "$ours_port")")
        nginx_runs+=("$(measure "$nginx_port")")
    else
        nginx_runs+=("$(measure "$nginx_port")")
        ours_runs+=("$(measure "$ours_port")")
    fi
    echo "round $round: ours ${ours_runs[-1]}, nginx ${nginx_runs[-1]} requests/s"
done
mean() { printf '%s\n' "$@" | awk '{ sum += $1 } END { printf "%.0f", sum / NR }'; }
ours=$(mean "${ours_runs[@]}")
nginx=$(mean "${nginx_runs[@]}")
echo "ours:  $ours requests/s"
echo "nginx: $nginx requests/s"
awk -v a="$ours" -v b="$nginx" 'BEGIN { printf "ratio: %.2f (goal: at least 0.50)\n", a / b }'
