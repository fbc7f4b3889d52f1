#!/usr/bin/env bash
# Starts the HTTPS file server of the feed tests on 127.0.0.1 and a free port, with a certificate
# of the test certificate authority. Usage: https-files-start.sh SERVERS_DIR.
# Writes SERVERS_DIR/https-files.env: host localhost, the port, and as database the folder served.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/https-files
stop_pid "$DIR/server.pid" TERM python3
forget_server https-files
command -v openssl >/dev/null || unavailable "openssl is not installed"
bash "$(dirname "$0")/test-ca.sh" "$SERVERS_DIR"

rm -rf "$DIR"
mkdir -p "$DIR/www"
for _ in 1 2 3; do
    PORT=$(free_port)
    rm -f "$DIR/port"
    /usr/bin/python3 "$(dirname "$0")/https-files.py" "$DIR/www" "$PORT" "$SERVERS_DIR/test-ca/server.crt" \
        "$SERVERS_DIR/test-ca/server.key" "$DIR/port" > "$DIR/server.log" 2>&1 &
    echo $! > "$DIR/server.pid"
    for _ in $(seq 1 100); do
        [ -s "$DIR/port" ] && break
        kill -0 "$(cat "$DIR/server.pid")" 2>/dev/null || break
        sleep 0.05
    done
    if [ -s "$DIR/port" ]; then
        write_facts https-files localhost "$PORT" "" "" "$DIR/www" ""
        exit 0
    fi
    stop_pid "$DIR/server.pid" TERM python3
done
cat "$DIR/server.log" >&2
exit 1
