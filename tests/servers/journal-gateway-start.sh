#!/usr/bin/env bash
# Starts three systemd journal gateways (systemd-journal-gatewayd) for the tests on 127.0.0.1 and
# free ports, handed their listening socket by systemd-socket-activate, serving a journal that this
# script writes with systemd-journal-remote from export text:
#   journal/a.journal  entries 1 to 500, journal/b.journal entries 501 to 600 (a journal of its own),
#   one second apart from 2023-11-14 22:13:21 UTC; entry i has MESSAGE "entry i", PRIORITY i % 8,
#   SYSLOG_IDENTIFIER "app" + i % 3, _HOSTNAME "remote-host", _UID i % 2 * 1000 (none when i % 7 is
#   0) and SYSLOG_FACILITY 4 when i % 50 is 0, 10 when i % 70 is 0 (i up to 500), else 1; entry 300
#   has a message of 5,000 letters, 301 a field of bytes that are no text, 302 two TAG fields, 303
#   a message of two lines, 304 a MESSAGE_ID.
# journal-gateway: https with a certificate of the test certificate authority, the whole folder;
# journal-gateway-http: plain http, a.journal only; journal-gateway-wrongname: https with a
# certificate of the test authority for another host name, a.journal only.
# Usage: journal-gateway-start.sh SERVERS_DIR. Writes SERVERS_DIR/journal-gateway*.env: host
# 127.0.0.1, the port, as database what is served (the folder, or a.journal).
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/journal-gateway
KINDS=(https http wrongname)
facts_name() { if [ "$1" = https ]; then echo journal-gateway; else echo "journal-gateway-$1"; fi; }
for kind in "${KINDS[@]}"; do
    forget_server "$(facts_name "$kind")"
    stop_pid "$DIR/$kind.pid" TERM systemd-journal
done

GATEWAYD=/lib/systemd/systemd-journal-gatewayd
REMOTE=/lib/systemd/systemd-journal-remote
ACTIVATE=/usr/bin/systemd-socket-activate
for program in "$GATEWAYD" "$REMOTE" "$ACTIVATE"; do
    [ -x "$program" ] || unavailable "$program is missing (Debian packages systemd-journal-remote, systemd)"
done
command -v openssl >/dev/null || unavailable "openssl is not installed"
bash "$(dirname "$0")/test-ca.sh" "$SERVERS_DIR"

rm -rf "$DIR"
mkdir -p "$DIR/journal"
/usr/bin/python3 - "$DIR" <<'PY'
import struct, sys
out = sys.argv[1]
def field(name, value):
    if isinstance(value, str) and "\n" not in value:
        return f"{name}={value}\n".encode()
    data = value.encode() if isinstance(value, str) else value
    return name.encode() + b"\n" + struct.pack("<Q", len(data)) + data + b"\n"
def entry(i):
    text = field("__REALTIME_TIMESTAMP", str((1700000000 + i) * 1000000))
    text += field("__MONOTONIC_TIMESTAMP", str(i))
    text += field("_BOOT_ID", "0123456789abcdef0123456789abcdef")
    message = "entry %d" % i
    if i == 300:
        message = "".join(chr(ord("a") + k % 26) for k in range(5000))
    if i == 303:
        message = "first line\nsecond line"
    text += field("MESSAGE", message)
    text += field("PRIORITY", str(i % 8))
    text += field("SYSLOG_IDENTIFIER", "app%d" % (i % 3))
    text += field("_HOSTNAME", "remote-host")
    if i % 7:
        text += field("_UID", str(i % 2 * 1000))
    facility = 4 if i % 50 == 0 else 10 if i % 70 == 0 and i <= 500 else 1
    text += field("SYSLOG_FACILITY", str(facility))
    if i == 301:
        text += field("DATA", b"\x00\x01\xfe\xff")
    if i == 302:
        text += field("TAG", "one") + field("TAG", "two")
    if i == 304:
        text += field("MESSAGE_ID", "0000fffe0123456789abcdef01234567")
    return text + b"\n"
for name, first, last in (("a", 1, 500), ("b", 501, 600)):
    with open(f"{out}/{name}.export", "wb") as f:
        for i in range(first, last + 1):
            f.write(entry(i))
PY
for name in a b; do
    "$REMOTE" --output="$DIR/journal/$name.journal" --split-mode=none "$DIR/$name.export" \
        > "$DIR/$name.remote.log" 2>&1 || { cat "$DIR/$name.remote.log" >&2; exit 1; }
done

# A certificate of the test authority for a name that is not 127.0.0.1's.
CA=$SERVERS_DIR/test-ca
(
    umask 077
    openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=elsewhere.invalid" \
        -keyout "$DIR/wrongname.key" -out "$DIR/wrongname.csr" 2>/dev/null
    printf 'subjectAltName=DNS:elsewhere.invalid\nextendedKeyUsage=serverAuth\n' > "$DIR/wrongname.ext"
    openssl x509 -req -in "$DIR/wrongname.csr" -CA "$CA/ca.crt" -CAkey "$CA/ca.key" -CAcreateserial \
        -CAserial "$DIR/wrongname.srl" -days 3650 -sha256 -extfile "$DIR/wrongname.ext" \
        -out "$DIR/wrongname.crt" 2>/dev/null
)

start_gateway() {
    # The activator binds the port and becomes the gateway (same process id).
    setsid "$ACTIVATE" -l "127.0.0.1:$1" "$GATEWAYD" "${args[@]}" > "$DIR/$kind.out" 2>&1 < /dev/null &
    echo $! > "$DIR/$kind.pid"
}

for kind in "${KINDS[@]}"; do
    case $kind in
        https) served=$DIR/journal; args=(-D "$served" --cert="$CA/server.crt" --key="$CA/server.key") ;;
        http) served=$DIR/journal/a.journal; args=(--file="$served") ;;
        wrongname) served=$DIR/journal/a.journal
            args=(--file="$served" --cert="$DIR/wrongname.crt" --key="$DIR/wrongname.key") ;;
    esac
    if ! listen_on_free_port "$DIR/$kind.pid" systemd-journal start_gateway; then
        cat "$DIR/$kind.out" >&2 || true
        exit 1
    fi
    write_facts "$(facts_name "$kind")" 127.0.0.1 "$PORT" "" "" "$served" ""
    echo "systemd-journal-gatewayd ($kind) listens on 127.0.0.1:$PORT (pid $(cat "$DIR/$kind.pid"))"
done
