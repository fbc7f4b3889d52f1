#!/usr/bin/env bash
# Stops the HTTPS file server that https-files-start.sh started. Usage: https-files-stop.sh SERVERS_DIR.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
stop_pid "$SERVERS_DIR/https-files/server.pid" TERM python3
forget_server https-files
