# What the benchmarks that race one of our HTTP servers against Debian's
# nginx share, sourced after the script has set: bench_name (for messages),
# serve (our server program), threads, duration and connections.
# It checks the tools, makes the work folder "$work" (removed on exit, with
# every process whose pid is added to "pids"), and gives free_port,
# wait_for_port, wait_for_ready, wrk_rate and start_nginx. A script that pins the servers
# to cores of their own sets server_pin (a command prefix, e.g. taskset -c
# 0-1) before start_nginx.

nginx_bin=$(command -v nginx || true)
[ -n "$nginx_bin" ] || nginx_bin=/usr/sbin/nginx
for tool in "$serve" "$nginx_bin" "$(command -v wrk || echo wrk)"; do
    if [ ! -x "$tool" ]; then
        echo "$bench_name: $tool is missing (build $(basename "$serve"); apt-get install nginx-light wrk)" >&2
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

# As root, the servers run as nobody: nginx refuses some settings as root,
# and neither should read more than a user could.
run_unprivileged=()
if [ "$(id -u)" = 0 ]; then
    run_unprivileged=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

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
    echo "$bench_name: nothing listens on port $1" >&2
    return 1
}

# Waits, up to a number of half seconds, for the line "READY ..." that a
# server program of ours prints to its log once it serves; otherwise shows
# its error log and fails.
wait_for_ready() {
    local log=$1 errors=$2 tries=$3
    for _ in $(seq 1 "$tries"); do
        grep -q '^READY ' "$log" && return 0
        sleep 0.5
    done
    echo "$bench_name: the server did not get ready" >&2
    cat "$errors" >&2
    return 1
}

# Requests per second that wrk measured on a port for a path, with any more
# wrk arguments after them (a request script).
wrk_rate() {
    local port=$1 path=$2 out
    shift 2
    out=$(wrk -t "$threads" -c "$connections" -d "$duration" "$@" "http://127.0.0.1:$port$path")
    if grep -q "Non-2xx" <<<"$out"; then
        echo "$bench_name: errors for $path on port $port:" >&2
        echo "$out" >&2
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

# nginx in the foreground over the folder root, with the given "types"
# entries, on a port of its own (in nginx_port). Folders that the
# unprivileged server must pass through follow the types. Lines in
# nginx_server_extra, when set, go into the server block.
start_nginx() {
    local root=$1 types=$2
    shift 2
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
    types { $types }
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $root;
        ${nginx_server_extra:-}
    }
}
CONF
    if [ "$(id -u)" = 0 ]; then
        chmod 755 "$work" "$@"
        chown -R nobody "$work/nginx"
    fi
    ${server_pin[@]+"${server_pin[@]}"} "${run_unprivileged[@]}" "$nginx_bin" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
    pids+=($!)
    wait_for_port "$nginx_port"
}
