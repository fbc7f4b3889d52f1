#!/usr/bin/env bash
# The one test certificate authority of the TLS test servers, and a server certificate it signed.
# Usage: test-ca.sh SERVERS_DIR [NAME...]
# Makes, once per build, SERVERS_DIR/test-ca/ca.crt (the authority a test client trusts) and
# server.crt with server.key, valid for 127.0.0.1, ::1, localhost and every further NAME (host
# names of fake services that tests map to 127.0.0.1). A later call with names the certificate
# lacks makes it anew with them added. Safe to run from several start scripts at once.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
shift

DIR=$SERVERS_DIR/test-ca
mkdir -p "$DIR"
(
    flock 9
    names=(localhost "$@")
    if [ -s "$DIR/names" ]; then
        mapfile -t known < "$DIR/names"
        names+=("${known[@]}")
    fi
    mapfile -t names < <(printf '%s\n' "${names[@]}" | sort -u)

    umask 077
    if [ ! -s "$DIR/ca.key" ] || [ ! -s "$DIR/ca.crt" ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=Ferrolin Test CA" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
            -keyout "$DIR/ca.key" -out "$DIR/ca.crt" 2>/dev/null
        rm -f "$DIR/server.crt"
    fi
    if [ ! -s "$DIR/server.crt" ] || [ "$(printf '%s\n' "${names[@]}")" != "$(cat "$DIR/names" 2>/dev/null)" ]; then
        san="IP:127.0.0.1,IP:::1"
        for n in "${names[@]}"; do
            san+=",DNS:$n"
        done
        openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=localhost" \
            -keyout "$DIR/server.key.tmp" -out "$DIR/server.csr" 2>/dev/null
        printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$DIR/server.ext"
        openssl x509 -req -in "$DIR/server.csr" -CA "$DIR/ca.crt" -CAkey "$DIR/ca.key" -CAcreateserial \
            -days 3650 -sha256 -extfile "$DIR/server.ext" -out "$DIR/server.crt.tmp" 2>/dev/null
        mv "$DIR/server.key.tmp" "$DIR/server.key"
        mv "$DIR/server.crt.tmp" "$DIR/server.crt"
        printf '%s\n' "${names[@]}" > "$DIR/names"
        rm -f "$DIR/server.csr" "$DIR/server.ext"
    fi
    # Servers that drop their privileges read the certificate and the key after the start.
    chmod 644 "$DIR/ca.crt" "$DIR/server.crt"
    chmod 600 "$DIR/server.key"
) 9>"$DIR/.lock"
