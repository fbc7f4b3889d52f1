#!/usr/bin/env bash
# Starts three vsftpd servers for the tests on 127.0.0.1, sharing one anonymous root folder that
# the tests fill: plain FTP without TLS, FTP with explicit TLS (AUTH TLS offered, not forced) and
# FTP over implicit TLS; the test certificate authority signs their certificate.
# Usage: vsftpd-start.sh SERVERS_DIR. Writes SERVERS_DIR/vsftpd-plain.env, vsftpd-tls.env and
# vsftpd-implicit.env; user "anonymous", database the root folder.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/vsftpd
KINDS=(plain tls implicit)
for kind in "${KINDS[@]}"; do
    rm -f "$SERVERS_DIR/vsftpd-$kind.env"
    stop_pid "$DIR/$kind.pid" TERM vsftpd
done

[ -x /usr/sbin/vsftpd ] || unavailable "vsftpd is not installed (/usr/sbin/vsftpd missing)"
[ "$(id -u)" -eq 0 ] || unavailable "the vsftpd test server runs as root"
id ftp >/dev/null 2>&1 || unavailable "the system user ftp does not exist"
bash "$(dirname "$0")/test-ca.sh" "$SERVERS_DIR"

rm -rf "$DIR"
mkdir -p "$DIR/empty" "$DIR/root"
chmod 755 "$DIR" "$DIR/empty"
# Anonymous users may not write; the tests write as root.
chmod 755 "$DIR/root"

write_config() {
    local kind=$1 port=$2
    {
        cat <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
no_anon_password=NO
local_enable=NO
write_enable=NO
anon_root=$DIR/root
ftp_username=ftp
secure_chroot_dir=$DIR/empty
pasv_enable=YES
pasv_address=127.0.0.1
connect_from_port_20=NO
hide_ids=YES
use_localtime=NO
xferlog_enable=NO
dual_log_enable=NO
vsftpd_log_file=$DIR/$kind.log
seccomp_sandbox=NO
CONF
        if [ "$kind" = plain ]; then
            echo "ssl_enable=NO"
        else
            cat <<CONF
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
ssl_tlsv1=NO
ssl_sslv2=NO
ssl_sslv3=NO
require_ssl_reuse=NO
rsa_cert_file=$SERVERS_DIR/test-ca/server.crt
rsa_private_key_file=$SERVERS_DIR/test-ca/server.key
CONF
            if [ "$kind" = implicit ]; then
                echo "implicit_ssl=YES"
            fi
        fi
    } > "$DIR/$kind.conf"
}

for kind in "${KINDS[@]}"; do
    started=
    # The port is free when chosen but could be taken before the server binds it: try a few.
    for _ in 1 2 3; do
        PORT=$(free_port)
        write_config "$kind" "$PORT"
        setsid /usr/sbin/vsftpd "$DIR/$kind.conf" > "$DIR/$kind.out" 2>&1 < /dev/null &
        echo $! > "$DIR/$kind.pid"
        for _ in $(seq 1 50); do
            if port_open "$PORT"; then
                started=1
                break
            fi
            kill -0 "$(cat "$DIR/$kind.pid")" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$started" ] && break
        stop_pid "$DIR/$kind.pid" TERM vsftpd
    done
    if [ -z "$started" ]; then
        cat "$DIR/$kind.out" >&2 || true
        exit 1
    fi
    write_facts "vsftpd-$kind" 127.0.0.1 "$PORT" anonymous "ferrolin@localhost" "$DIR/root" ""
    echo "vsftpd ($kind) listens on 127.0.0.1:$PORT (pid $(cat "$DIR/$kind.pid"))"
done
