#!/usr/bin/env bash
# Stops the slapd that slapd-start.sh started (by its process id) and removes its files.
# Usage: slapd-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
forget_server slapd
forget_server slapd-ldaps
stop_pid "$SERVERS_DIR/slapd/slapd.pid" TERM slapd
rm -rf "$SERVERS_DIR/slapd"
