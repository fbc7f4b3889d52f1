#!/usr/bin/env bash
# Stops the journal gateways that journal-gateway-start.sh started (by their process ids) and
# removes their files. Usage: journal-gateway-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
for facts in journal-gateway journal-gateway-http journal-gateway-wrongname; do
    forget_server "$facts"
done
for kind in https http wrongname; do
    stop_pid "$SERVERS_DIR/journal-gateway/$kind.pid" TERM systemd-journal
done
rm -rf "$SERVERS_DIR/journal-gateway"
