#!/usr/bin/env bash
# Stops the MariaDB server that mariadb-start.sh started (by its process id) and removes its files.
# Usage: mariadb-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
forget_server mariadb
stop_pid "$SERVERS_DIR/mariadb/server.pid" TERM mariadbd
rm -rf "$SERVERS_DIR/mariadb"
