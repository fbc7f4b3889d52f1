#!/usr/bin/env bash
# Starts a PostgreSQL 15 server for the tests on 127.0.0.1 and a free port.
# Usage: pg-start.sh SERVERS_DIR. Writes SERVERS_DIR/postgres.env and the data source FerrolinPG.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/postgres
BIN=/usr/lib/postgresql/15/bin
pg_record_postmaster "$DIR"
stop_pid "$DIR/server.pid" INT postgres
forget_server postgres

[ -x "$BIN/postgres" ] || unavailable "PostgreSQL 15 is not installed ($BIN/postgres missing)"
if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || unavailable "the system user postgres does not exist"
    as_pg() { runuser -u postgres -- "$@"; }
else
    as_pg() { "$@"; }
fi

rm -rf "$DIR"
mkdir -p "$DIR"
chmod 700 "$DIR"
SUPERPASS=$(random_password)
PASS=$(random_password)
printf '%s\n' "$SUPERPASS" > "$DIR/pwfile"
[ "$(id -u)" -eq 0 ] && chown -R postgres: "$DIR"

as_pg "$BIN/initdb" -D "$DIR/data" -U postgres --pwfile="$DIR/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-sync > "$DIR/initdb.log" 2>&1 ||
    { cat "$DIR/initdb.log" >&2; exit 1; }
rm -f "$DIR/pwfile"

# The port is free when chosen but could be taken before the server binds it: try a few.
started=
for _ in 1 2 3; do
    PORT=$(free_port)
    if as_pg "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 -s \
        -o "-c listen_addresses=127.0.0.1 -p $PORT -k $DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start; then
        started=1
        break
    fi
    # A start that timed out may have left its server running: stop it before the next try.
    pg_record_postmaster "$DIR"
    stop_pid "$DIR/server.pid" INT postgres
done
if [ -z "$started" ]; then
    cat "$DIR/server.log" >&2
    exit 1
fi
pg_record_postmaster "$DIR"

PGPASSWORD=$SUPERPASS "$BIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PORT" -U postgres -d postgres \
    -c "CREATE ROLE ferrolin LOGIN CREATEROLE PASSWORD '$PASS'" \
    -c "CREATE DATABASE ferrolin OWNER ferrolin ENCODING 'UTF8'"

set_data_source postgres "[FerrolinPG]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$PORT
Database=ferrolin
Username=ferrolin
Password=$PASS"
write_facts postgres 127.0.0.1 "$PORT" ferrolin "$PASS" ferrolin FerrolinPG
echo "PostgreSQL listens on 127.0.0.1:$PORT (pid $(cat "$DIR/server.pid"))"
