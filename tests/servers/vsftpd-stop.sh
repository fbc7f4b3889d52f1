#!/usr/bin/env bash
# Stops the vsftpd servers that vsftpd-start.sh started (by their process ids) and removes their files.
# Usage: vsftpd-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
for kind in plain tls implicit; do
    rm -f "$SERVERS_DIR/vsftpd-$kind.env"
    stop_pid "$SERVERS_DIR/vsftpd/$kind.pid" TERM vsftpd
done
rm -rf "$SERVERS_DIR/vsftpd"
