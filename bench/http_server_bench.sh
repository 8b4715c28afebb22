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

nginx_bin=$(command -v nginx || true)
[ -n "$nginx_bin" ] || nginx_bin=/usr/sbin/nginx
for tool in "$serve" "$nginx_bin" "$(command -v wrk || echo wrk)"; do
    if [ ! -x "$tool" ]; then
        echo "http_server_bench: $tool is missing (build http_serve; apt-get install nginx-light wrk)" >&2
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

# The pages: 100 small HTML files of 1 to 2 KiB.
mkdir -p "$work/www" "$work/nginx/tmp"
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
    echo "http_server_bench: nothing listens on port $1" >&2
    return 1
}

# Requests per second that wrk measured on a port.
measure() {
    local port=$1 out
    out=$(wrk -t "$threads" -c "$connections" -d "$duration" -s "$work/pages.lua" "http://127.0.0.1:$port/")
    if grep -q "Non-2xx" <<<"$out"; then
        echo "http_server_bench: errors on port $port:" >&2
        echo "$out" >&2
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

# nginx in the foreground with a configuration of its own, unprivileged.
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
    types { text/html html; }
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
    }
}
CONF
run_unprivileged=()
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    chown -R nobody "$work/nginx"
    run_unprivileged=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${run_unprivileged[@]}" "$nginx_bin" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
pids+=($!)
wait_for_port "$nginx_port"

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
