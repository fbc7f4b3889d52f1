#!/usr/bin/env bash
# Stops the Firebird server that firebird-start.sh started (by its process id) and removes its files.
# Usage: firebird-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
forget_server firebird
stop_pid "$SERVERS_DIR/firebird/server.pid" TERM firebird
rm -rf "$SERVERS_DIR/firebird"
