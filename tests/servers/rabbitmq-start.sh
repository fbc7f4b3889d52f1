#!/usr/bin/env bash
# Starts a RabbitMQ broker for the message queue tests on 127.0.0.1: AMQP on one free port, AMQP
# over TLS on another (certificates of the test authority, test-ca.sh), with a user and password of
# its own, its own data folder and Erlang cookie, and its own port mapper (epmd) on 127.0.0.1, so
# nothing is left listening after the stop and no other broker on the machine is touched.
# Usage: rabbitmq-start.sh SERVERS_DIR. Writes SERVERS_DIR/rabbitmq.env (AMQP port, user,
# password, virtual host "/") and SERVERS_DIR/rabbitmq-tls.env (the TLS port).
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
HERE=$(cd "$(dirname "$0")" && pwd)

DIR=$SERVERS_DIR/rabbitmq
bash "$HERE/rabbitmq-stop.sh" "$SERVERS_DIR"
stop_broker() {
    stop_pid "$DIR/server.pid" TERM rabbitmq-server
    stop_pid "$DIR/beam.pid" TERM beam.smp
    stop_pid "$DIR/epmd.pid" TERM epmd
}

BIN=/usr/lib/rabbitmq/bin
[ -x "$BIN/rabbitmq-server" ] || unavailable "rabbitmq-server is not installed ($BIN/rabbitmq-server missing)"
command -v epmd >/dev/null || unavailable "epmd is not installed"

bash "$HERE/test-ca.sh" "$SERVERS_DIR"
CA=$SERVERS_DIR/test-ca

rm -rf "$DIR"
mkdir -p "$DIR/home" "$DIR/mnesia" "$DIR/log"
chmod 700 "$DIR"
# The broker reads its key as whoever runs it; keep a copy of its own.
cp "$CA/server.key" "$CA/server.crt" "$CA/ca.crt" "$DIR/"
PASSWORD=$(random_password)
(umask 077 && random_password > "$DIR/home/.erlang.cookie")
chmod 400 "$DIR/home/.erlang.cookie"

export HOME=$DIR/home
export RABBITMQ_CONFIG_FILE=$DIR/rabbitmq.conf
export RABBITMQ_CONF_ENV_FILE=$DIR/rabbitmq-env.conf
export RABBITMQ_ENABLED_PLUGINS_FILE=$DIR/enabled_plugins
export RABBITMQ_MNESIA_BASE=$DIR/mnesia
export RABBITMQ_LOG_BASE=$DIR/log
export RABBITMQ_PID_FILE=$DIR/beam.pid
export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1
export ERL_EPMD_ADDRESS=127.0.0.1
: > "$RABBITMQ_CONF_ENV_FILE"
echo "[]." > "$RABBITMQ_ENABLED_PLUGINS_FILE"

started=
for _ in 1 2 3; do
    PORT=$(free_port)
    TLSPORT=$(free_port)
    DISTPORT=$(free_port)
    export ERL_EPMD_PORT=$(free_port)
    export RABBITMQ_NODE_PORT=$PORT
    export RABBITMQ_DIST_PORT=$DISTPORT
    export RABBITMQ_NODENAME=ferrolin-$PORT@localhost
    (umask 077 && cat > "$RABBITMQ_CONFIG_FILE" <<CONF
listeners.tcp.default = 127.0.0.1:$PORT
listeners.ssl.default = 127.0.0.1:$TLSPORT
ssl_options.cacertfile = $DIR/ca.crt
ssl_options.certfile = $DIR/server.crt
ssl_options.keyfile = $DIR/server.key
ssl_options.verify = verify_none
ssl_options.fail_if_no_peer_cert = false
default_user = ferrolin
default_pass = $PASSWORD
default_vhost = /
loopback_users = none
log.file.level = warning
log.console = false
CONF
    )
    # The distribution listens on 127.0.0.1 only, through a port mapper of our own.
    export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
    setsid epmd -address 127.0.0.1 -port "$ERL_EPMD_PORT" > "$DIR/log/epmd.log" 2>&1 < /dev/null &
    echo $! > "$DIR/epmd.pid"
    setsid "$BIN/rabbitmq-server" > "$DIR/log/server.log" 2>&1 < /dev/null &
    echo $! > "$DIR/server.pid"
    # The broker has booted once its AMQP port answers the protocol header with connection.start
    # (a method frame). Asked without rabbitmqctl, whose own Erlang start costs seconds.
    if /usr/bin/python3 - "$PORT" "$DIR/server.pid" > "$DIR/log/await.log" 2>&1 <<'PROBE'
import os, socket, sys, time
port, pidfile = int(sys.argv[1]), sys.argv[2]
deadline = time.time() + 150
while time.time() < deadline:
    pid = int(open(pidfile).read().split()[0])
    if not os.path.exists("/proc/%d" % pid):
        sys.exit("the broker ended")
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(b"AMQP\x00\x00\x09\x01")
            if s.recv(1) == b"\x01":
                sys.exit(0)
    except OSError:
        pass
    time.sleep(0.2)
sys.exit("the broker did not answer in time")
PROBE
    then
        started=1
        break
    fi
    stop_broker
done
if [ -z "$started" ]; then
    cat "$DIR/log/server.log" "$DIR/log/await.log" >&2
    exit 1
fi

write_facts rabbitmq 127.0.0.1 "$PORT" ferrolin "$PASSWORD" / ""
write_facts rabbitmq-tls localhost "$TLSPORT" ferrolin "$PASSWORD" / ""
echo "RabbitMQ listens on 127.0.0.1:$PORT (AMQP) and :$TLSPORT (AMQP over TLS) (pid $(cat "$DIR/beam.pid"))"
