#!/usr/bin/env bash
# Starts a Firebird 3 server for the tests on 127.0.0.1 and a free port, with its own root folder
# (configuration, security database, lock and temporary files) under SERVERS_DIR/firebird.
# Usage: firebird-start.sh SERVERS_DIR. Writes SERVERS_DIR/firebird.env; the database is
# SERVERS_DIR/firebird/data/ferrolin.fdb, owned by the test user.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/firebird
FB=$(ls -d /usr/lib/*/firebird/3.0 2>/dev/null | head -n1 || true)
stop_pid "$DIR/server.pid" TERM firebird
forget_server firebird

[ -x /usr/sbin/firebird ] || unavailable "Firebird 3 is not installed (/usr/sbin/firebird missing)"
[ -n "$FB" ] && [ -d "$FB/plugins" ] || unavailable "Firebird 3 plugins not found at $FB/plugins"
command -v isql-fb >/dev/null 2>&1 || unavailable "isql-fb is not installed (firebird3.0-utils)"
if [ "$(id -u)" -eq 0 ]; then
    id firebird >/dev/null 2>&1 || unavailable "the system user firebird does not exist"
    AS_FB="setpriv --reuid=firebird --regid=firebird --init-groups"
else
    AS_FB=
fi

rm -rf "$DIR"
mkdir -p "$DIR/root" "$DIR/lock" "$DIR/tmp" "$DIR/data"
chmod 700 "$DIR"
for item in intl plugins lib firebird.msg UDF; do
    [ -e "$FB/$item" ] && ln -s "$FB/$item" "$DIR/root/$item"
done
cp /etc/firebird/3.0/plugins.conf "$DIR/root/plugins.conf" 2>/dev/null || : > "$DIR/root/plugins.conf"
: > "$DIR/root/databases.conf"
[ -s /var/lib/firebird/3.0/system/security3.fdb ] || unavailable "the Firebird security database template is missing"
cp /var/lib/firebird/3.0/system/security3.fdb "$DIR/data/security3.fdb"
[ "$(id -u)" -eq 0 ] && chown -R firebird: "$DIR"

SYSPASS=$(random_password)
PASS=$(random_password)

started=
for _ in 1 2 3; do
    PORT=$(free_port)
    # Only loopback, only this folder: no UDFs, no external files, databases by full path.
    cat > "$DIR/root/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $DIR/data/security3.fdb
DatabaseAccess = Restrict $DIR/data
UdfAccess = None
ExternalFileAccess = None
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
IpcName = ferrolin_fb_$PORT
CONF
    # The logons live in the private security database: set them up embedded, before the server
    # holds the file.
    printf "create or alter user SYSDBA password '%s';\ncreate or alter user ferrolin password '%s';\ngrant create database to user ferrolin;\ncommit;\n" \
        "$SYSPASS" "$PASS" | $AS_FB env FIREBIRD="$DIR/root" FIREBIRD_LOCK="$DIR/lock" FIREBIRD_TMP="$DIR/tmp" \
        isql-fb -q -user SYSDBA "$DIR/data/security3.fdb" > "$DIR/security.log" 2>&1 ||
        { cat "$DIR/security.log" >&2; exit 1; }
    # All standard streams go to files: CTest waits for every holder of the test's output to close it.
    # setsid, setpriv and env each exec the next, so the recorded id is the server's own.
    setsid $AS_FB env FIREBIRD="$DIR/root" FIREBIRD_LOCK="$DIR/lock" FIREBIRD_TMP="$DIR/tmp" /usr/sbin/firebird \
        < /dev/null > "$DIR/server.log" 2>&1 &
    pid=$!
    echo "$pid" > "$DIR/server.pid"
    for _ in $(seq 1 300); do
        if printf "create database '127.0.0.1/%s:%s' user 'ferrolin' password '%s' default character set UTF8;\ncommit;\n" \
            "$PORT" "$DIR/data/ferrolin.fdb" "$PASS" | isql-fb -q > "$DIR/create.log" 2>&1; then
            started=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$started" ] && break
    stop_pid "$DIR/server.pid" TERM firebird
done
if [ -z "$started" ]; then
    cat "$DIR/server.log" "$DIR/create.log" >&2 || true
    exit 1
fi

write_facts firebird 127.0.0.1 "$PORT" ferrolin "$PASS" "$DIR/data/ferrolin.fdb" ""
echo "Firebird listens on 127.0.0.1:$PORT (pid $pid)"
