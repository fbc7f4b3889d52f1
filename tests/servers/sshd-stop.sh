#!/usr/bin/env bash
# Stops the OpenSSH server that sshd-start.sh started (by its process id) and removes its files.
# Usage: sshd-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
rm -f "$SERVERS_DIR/sshd.env"
stop_pid "$SERVERS_DIR/sshd/sshd.pid" TERM sshd
rm -rf "$SERVERS_DIR/sshd"
