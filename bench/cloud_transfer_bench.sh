#!/usr/bin/env bash
# The Dropbox session's transfers against curl on the same bytes in the
# same run: 200 MB down from Debian's nginx (a POST to the content host's
# download path, which nginx answers with the file and its ranges), over
# plain http and over https (a certificate made here, trusted by both),
# and the largest single upload (150 MiB less a byte) up to our stand-in
# in a process of its own; the peak growth of our memory; what a cut and
# its resume add; 20 cancels under way.
# Goals: down over http and over https at least 1.0x curl's throughput
# (the files on the disk, mktemp -d); up over http at least 0.7x; memory
# growth below 50 MB; a resume adds less than 1 s; the worst cancel below
# 100 ms.
#
# Usage: bench/cloud_transfer_bench.sh [build-dir]
# Needs: the cloud_transfer and fv_cloud_stand_in programs of the build,
# nginx (nginx-light), curl, openssl, wrk (the shared peer script checks
# for it).
set -euo pipefail

build=${1:-build}
serve="$build/bin/cloud_transfer"
threads=1
bench_name=cloud_transfer_bench
. "$(dirname "$0")/nginx_peer.sh"
for tool in curl openssl; do
    if ! command -v "$tool" >/dev/null; then
        echo "$bench_name: $tool is missing (scripts/install-deps.sh --bench)" >&2
        exit 1
    fi
done

mkdir -p "$work/www/2/files" "$work/run" "$work/tls"
head -c 200000000 /dev/urandom > "$work/www/2/files/big.bin"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" 2>/dev/null
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work/tls"
    chmod 644 "$work/tls/key.pem" "$work/tls/cert.pem"
fi
tls_port=$(free_port)
# nginx serves a static file to GET only: the POST of the download path is
# turned into a GET of the file (error_page's internal redirect), ranges kept.
nginx_server_extra="listen 127.0.0.1:$tls_port ssl; ssl_certificate $work/tls/cert.pem; ssl_certificate_key $work/tls/key.pem;
        location = /2/files/download { error_page 405 = /2/files/big.bin; return 405; }"
start_nginx "$work/www" "application/octet-stream bin;" "$work/www" "$work/www/2" "$work/www/2/files"
wait_for_port "$tls_port"

"$serve" "$nginx_port" "$tls_port" "$work/tls/cert.pem" "$work/www/2/files/big.bin" "$work/run"
