#!/usr/bin/env bash
# Stops the Dovecot server that dovecot-start.sh started (by its process id) and removes its files.
# Usage: dovecot-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
for kind in imap imaps pop3 pop3s; do
    rm -f "$SERVERS_DIR/dovecot-$kind.env"
done
stop_pid "$SERVERS_DIR/dovecot/run/master.pid" TERM dovecot
rm -rf "$SERVERS_DIR/dovecot"
