#!/usr/bin/env bash
# Stops the ProFTPD server that proftpd-start.sh started (by its process id) and removes its files.
# Usage: proftpd-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
forget_server proftpd
stop_pid "$SERVERS_DIR/proftpd/proftpd.pid" TERM proftpd
rm -rf "$SERVERS_DIR/proftpd"
