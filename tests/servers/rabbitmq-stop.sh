#!/usr/bin/env bash
# Stops the RabbitMQ broker and the port mapper that rabbitmq-start.sh started (by their process
# ids) and removes their files.
# Usage: rabbitmq-stop.sh SERVERS_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
DIR=$SERVERS_DIR/rabbitmq
forget_server rabbitmq
forget_server rabbitmq-tls
stop_pid "$DIR/server.pid" TERM rabbitmq-server
stop_pid "$DIR/beam.pid" TERM beam.smp
stop_pid "$DIR/epmd.pid" TERM epmd
rm -rf "$DIR"
