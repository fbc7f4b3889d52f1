#!/usr/bin/env bash
# Starts an OpenSSH server for the SFTP tests on 127.0.0.1 and a free port, with its own host key,
# serving only SFTP to the user who runs the tests, who logs in with a key made here.
# Usage: sshd-start.sh SERVERS_DIR. Writes SERVERS_DIR/sshd.env (database: the folder the tests
# fill and list), SERVERS_DIR/sshd/known_hosts (the server's key for 127.0.0.1 and its port) and
# SERVERS_DIR/sshd/client_key (the user's private key).
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/sshd
rm -f "$SERVERS_DIR/sshd.env"
stop_pid "$DIR/sshd.pid" TERM sshd

[ -x /usr/sbin/sshd ] || unavailable "OpenSSH's server is not installed (/usr/sbin/sshd missing)"
[ "$(id -u)" -eq 0 ] || unavailable "the SSH test server runs as root"

rm -rf "$DIR"
mkdir -p "$DIR/files"
chmod 700 "$DIR"
# sshd's privilege separation expects this folder (the package makes it when its service starts).
mkdir -p /run/sshd
chmod 755 /run/sshd

ssh-keygen -q -t ed25519 -N '' -C ferrolin-test-host -f "$DIR/host_key"
ssh-keygen -q -t ed25519 -N '' -C ferrolin-test-client -f "$DIR/client_key"
cp "$DIR/client_key.pub" "$DIR/authorized_keys"
USER_NAME=$(id -un)

started=
# The port is free when chosen but could be taken before the server binds it: try a few.
for _ in 1 2 3; do
    PORT=$(free_port)
    cat > "$DIR/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $PORT
HostKey $DIR/host_key
PidFile $DIR/sshd.pid
AuthorizedKeysFile $DIR/authorized_keys
AllowUsers $USER_NAME
PermitRootLogin prohibit-password
PubkeyAuthentication yes
# The build folder may lie under a folder others can write (a temporary folder).
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AllowTcpForwarding no
X11Forwarding no
PermitTTY no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
LogLevel VERBOSE
CONF
    setsid /usr/sbin/sshd -D -e -f "$DIR/sshd_config" > "$DIR/sshd.log" 2>&1 < /dev/null &
    echo $! > "$DIR/sshd.pid.launch"
    for _ in $(seq 1 50); do
        if port_open "$PORT"; then
            started=1
            break
        fi
        kill -0 "$(cat "$DIR/sshd.pid.launch")" 2>/dev/null || break
        sleep 0.1
    done
    mv "$DIR/sshd.pid.launch" "$DIR/sshd.pid"
    [ -n "$started" ] && break
    stop_pid "$DIR/sshd.pid" TERM sshd
done
if [ -z "$started" ]; then
    cat "$DIR/sshd.log" >&2 || true
    exit 1
fi

printf '[127.0.0.1]:%s %s\n' "$PORT" "$(cut -d' ' -f1-2 "$DIR/host_key.pub")" > "$DIR/known_hosts"
write_facts sshd 127.0.0.1 "$PORT" "$USER_NAME" "" "$DIR/files" ""
echo "sshd listens on 127.0.0.1:$PORT (pid $(cat "$DIR/sshd.pid"))"
