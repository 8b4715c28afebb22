#!/usr/bin/env bash
# Slow readers against the shared library's server and against Debian's
# nginx serving the same 64 MB book: 45 addresses of the loopback with 6
# connections each ask for the book and read 8 KB of it every 5 s, while a
# visitor from a fresh address asks for "/" 30 times and a reader takes the
# book a byte a second (build/bin/websharing_flood, the same client for
# both). The servers run on cores of their own and the clients on others;
# the two take turns over the rounds, the one that goes first alternating.
# Prints each round's figures, the machine's load average before and after,
# and the goal lines: the visitor served 30 of 30 in every round, and the
# byte-a-second reader ended by the server.
#
# Usage: bench/websharing_flood_bench.sh [build-dir]
# Needs: nginx, python3, taskset (and wrk, which the shared nginx set-up checks).
# Environment: WEBSHARING_FLOOD_ROUNDS (default 2), WEBSHARING_FLOOD_SERVER_CORES
# (default 0-1), WEBSHARING_FLOOD_CLIENT_CORES (default 2-3),
# WEBSHARING_FLOOD_OPTIONS (more options for the flood: --addresses,
# --per-address, --bytes, --every-ms, --visits, --trickle-s).
set -euo pipefail

build=${1:-build}
serve="$build/bin/websharing_flood"
threads=2
duration=1s
connections=1
rounds=${WEBSHARING_FLOOD_ROUNDS:-2}
server_pin=(taskset -c "${WEBSHARING_FLOOD_SERVER_CORES:-0-1}")
client_pin=(taskset -c "${WEBSHARING_FLOOD_CLIENT_CORES:-2-3}")
read -r -a flood_options <<<"${WEBSHARING_FLOOD_OPTIONS:-}"

bench_name=websharing_flood_bench
. "$(dirname "$0")/nginx_peer.sh"

# Ours: a library with the book, shared with the server's own limits.
"${server_pin[@]}" "$serve" serve "$work/ours" >"$work/serve.log" 2>"$work/serve.err" &
pids+=($!)
wait_for_ready "$work/serve.log" "$work/serve.err" 120
read -r _ ours_port ours_path < <(grep '^READY ' "$work/serve.log")

# nginx: the same size of book, and an index page for "/".
mkdir -p "$work/site"
truncate -s 64M "$work/site/Atlas.epub"
echo '<html><body>Home</body></html>' >"$work/site/index.html"
start_nginx "$work/site" "text/html html; application/epub+zip epub;" "$work/site"

echo "servers on cores ${WEBSHARING_FLOOD_SERVER_CORES:-0-1} (nginx $threads workers, send_timeout 60 s by default);" \
    "clients on cores ${WEBSHARING_FLOOD_CLIENT_CORES:-2-3}; $rounds rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
met=yes
run() {
    local who=$1 port=$2 path=$3 out
    out=$("${client_pin[@]}" "$serve" peer "$port" "$path" ${flood_options[@]+"${flood_options[@]}"} 2>/dev/null)
    sed "s/^/  $who: /" <<<"$out"
    grep -q '^goal visitor: met' <<<"$out" || [ "$who" = nginx ] || met=no
    if [ "$who" = ours ] && ! grep -q 'byte a second: ended by the server' <<<"$out"; then
        met=no
    fi
}
for round in $(seq 1 "$rounds"); do
    echo "round $round (load $(cut -d' ' -f1-3 /proc/loadavg)):"
    if [ $((round % 2)) -eq 1 ]; then
        run ours "$ours_port" "$ours_path"
        run nginx "$nginx_port" /Atlas.epub
    else
        run nginx "$nginx_port" /Atlas.epub
        run ours "$ours_port" "$ours_path"
    fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal flood (ours: every visit served, the byte-a-second reader ended): $([ $met = yes ] && echo met || echo 'NOT MET')"
