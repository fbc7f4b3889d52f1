#!/usr/bin/env bash
# Stops the PostgreSQL server that pg-start.sh started (by its process id) and removes its files.
# Usage: pg-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
forget_server postgres
# SIGINT is PostgreSQL's fast shutdown: it does not wait for clients to leave.
pg_record_postmaster "$SERVERS_DIR/postgres"
stop_pid "$SERVERS_DIR/postgres/server.pid" INT postgres
rm -rf "$SERVERS_DIR/postgres"
