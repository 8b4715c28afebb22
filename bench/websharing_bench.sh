#!/usr/bin/env bash
# The shared library's web server: a library of 10,000 generated books in 20
# genres (default covers) is shared, its pages generated (the server program
# prints the generation rate and a genre's first-page time), then wrk (10 s,
# 64 keep-alive connections) asks for a genre's "page_1.html" and for a
# cover through our server and through Debian's nginx serving the same web
# folder in the same run, and for a genre link "/{gnr:...}" (ours alone).
# Prints the figures and the goal lines.
#
# Usage: bench/websharing_bench.sh [build-dir]
# Needs: the websharing_serve program of the build, nginx, wrk, python3.
# Environment: WEBSHARING_BENCH_THREADS (server I/O threads, nginx workers
# and wrk threads alike; default 4), WEBSHARING_BENCH_DURATION (default 10s).
set -euo pipefail

build=${1:-build}
serve="$build/bin/websharing_serve"
threads=${WEBSHARING_BENCH_THREADS:-4}
duration=${WEBSHARING_BENCH_DURATION:-10s}
connections=64

nginx_bin=$(command -v nginx || true)
[ -n "$nginx_bin" ] || nginx_bin=/usr/sbin/nginx
for tool in "$serve" "$nginx_bin" "$(command -v wrk || echo wrk)"; do
    if [ ! -x "$tool" ]; then
        echo "websharing_bench: $tool is missing (build websharing_serve; apt-get install nginx-light wrk)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for_port() {
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "websharing_bench: nothing listens on port $1" >&2
    return 1
}

# Requests per second that wrk measured for one path on a port.
measure() {
    local port=$1 path=$2 out
    out=$(wrk -t "$threads" -c "$connections" -d "$duration" "http://127.0.0.1:$port$path")
    if grep -q "Non-2xx" <<<"$out"; then
        echo "websharing_bench: errors for $path on port $port:" >&2
        echo "$out" >&2
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

# Our server: makes the library, generates the pages, then serves.
ours_port=$(free_port)
"$serve" "$work/library" "$ours_port" "$threads" >"$work/serve.log" 2>"$work/serve.err" &
pids+=($!)
for _ in $(seq 1 1200); do
    grep -q '^READY ' "$work/serve.log" && break
    sleep 0.5
done
if ! grep -q '^READY ' "$work/serve.log"; then
    echo "websharing_bench: the server did not get ready" >&2
    cat "$work/serve.err" >&2
    exit 1
fi
grep -v '^READY ' "$work/serve.log"
read -r _ web genre cover < <(grep '^READY ' "$work/serve.log")

# nginx over the same web folder, unprivileged, in the foreground.
mkdir -p "$work/nginx/tmp"
nginx_port=$(free_port)
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 65;
    keepalive_requests 1000000;
    types { text/html html; image/jpeg jpg; text/css css; image/png png; }
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $web;
    }
}
CONF
run_unprivileged=()
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work" "$work/library" "$web" "$web/$genre"
    chown -R nobody "$work/nginx"
    run_unprivileged=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${run_unprivileged[@]}" "$nginx_bin" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
pids+=($!)
wait_for_port "$nginx_port"

page="/$genre/page_1.html"
echo "wrk: $threads threads, $connections connections, $duration a run"
ours_page=$(measure "$ours_port" "$page")
nginx_page=$(measure "$nginx_port" "$page")
ours_cover=$(measure "$ours_port" "/$cover")
nginx_cover=$(measure "$nginx_port" "/$cover")
ours_genre=$(measure "$ours_port" "/%7Bgnr:Genre%2003%7D")
echo "page $page: ours $ours_page, nginx $nginx_page requests/s"
echo "cover /$cover: ours $ours_cover, nginx $nginx_cover requests/s"
echo "genre link /{gnr:Genre 03}: ours $ours_genre requests/s"
goal() {
    awk -v what="$1" -v a="$2" -v b="$3" -v goal="$4" 'BEGIN {
        r = a / b; printf "goal %s: %s (ratio %.2f, goal at least %.2f)\n", what, (r >= goal ? "met" : "NOT MET"), r, goal }'
}
goal "page against nginx" "$ours_page" "$nginx_page" 0.5
goal "cover against nginx" "$ours_cover" "$nginx_cover" 0.5
awk -v a="$ours_genre" 'BEGIN { printf "goal genre link: %s (%.0f requests/s, goal at least 10000)\n", (a >= 10000 ? "met" : "NOT MET"), a }'
