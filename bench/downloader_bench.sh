#!/usr/bin/env bash
# The one-file downloader (the new version's download) against curl on the
# same 200 MB file of Debian's nginx on loopback, in the same run: over
# plain http and over https (a certificate made here, trusted by both);
# five rounds each, taking turns, best and median with processor times. While ours runs, a 5 ms timer on the
# event-loop thread notes its longest gap. Then ten aborts under way.
# The files go to a folder on the disk (mktemp -d), as a user's do.
# Goals: over http and over https at least 1.0x curl's rate;
# memory growth below 50 MB; the longest timer gap at most 50 ms; each
# abort reported within 100 ms, nothing left.
#
# Usage: bench/downloader_bench.sh [build-dir]
# Needs: the downloader_run program of the build (target downloader_bench),
# nginx (nginx-light), curl, openssl, wrk (the shared peer script checks
# for it).
set -euo pipefail

build=${1:-build}
serve="$build/bin/downloader_run"
threads=1
bench_name=downloader_bench
. "$(dirname "$0")/nginx_peer.sh"
for tool in curl openssl; do
    if ! command -v "$tool" >/dev/null; then
        echo "$bench_name: $tool is missing (scripts/install-deps.sh --bench)" >&2
        exit 1
    fi
done

mkdir -p "$work/www" "$work/tls" "$work/run"
head -c 200000000 /dev/urandom > "$work/www/setup.bin"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" 2>/dev/null
tls_port=$(free_port)
nginx_server_extra="listen 127.0.0.1:$tls_port ssl; ssl_certificate $work/tls/cert.pem; ssl_certificate_key $work/tls/key.pem;"
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work/tls"
    chmod 644 "$work/tls/key.pem" "$work/tls/cert.pem"
fi
start_nginx "$work/www" "application/octet-stream bin;" "$work/www"
wait_for_port "$tls_port"

"$serve" "http://127.0.0.1:$nginx_port/setup.bin" "https://127.0.0.1:$tls_port/setup.bin" \
    "$work/tls/cert.pem" "$work/www/setup.bin" "$work/run"
