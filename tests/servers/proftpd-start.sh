#!/usr/bin/env bash
# Starts a ProFTPD server for the tests of FTP's HOST command on 127.0.0.1 and a free port, with two
# virtual hosts on that one address and port, for anonymous users: the default host (without a
# HOST command, or HOST naming another host it knows, such as 127.0.0.1) lists the file
# default.txt; the host "localhost" (HOST localhost) lists virtual-a.txt and virtual-b.txt. Both
# offer explicit TLS (AUTH TLS, not forced) with a certificate of the test certificate authority.
# HOST naming a host neither knows is refused (504).
# Usage: proftpd-start.sh SERVERS_DIR. Writes SERVERS_DIR/proftpd.env; user "anonymous".
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/proftpd
forget_server proftpd
stop_pid "$DIR/proftpd.pid" TERM proftpd

# scripts/install-deps.sh unpacks ProFTPD here: as a Debian package it would take vsftpd's place.
PROFTPD_ROOT=/opt/ferrolin-proftpd
PROFTPD=$PROFTPD_ROOT/usr/sbin/proftpd
[ -x "$PROFTPD" ] || unavailable "ProFTPD is not unpacked ($PROFTPD missing: run scripts/install-deps.sh)"
[ -e "$PROFTPD_ROOT/usr/lib/proftpd/mod_tls.so" ] || unavailable "ProFTPD's TLS module is missing (run scripts/install-deps.sh)"
[ "$(id -u)" -eq 0 ] || unavailable "the ProFTPD test server runs as root"
id ftp >/dev/null 2>&1 || unavailable "the system user ftp does not exist"
bash "$(dirname "$0")/test-ca.sh" "$SERVERS_DIR"
CA=$SERVERS_DIR/test-ca

rm -rf "$DIR"
mkdir -p "$DIR/default" "$DIR/virtual" "$DIR/run"
echo default > "$DIR/default/default.txt"
echo a > "$DIR/virtual/virtual-a.txt"
echo b > "$DIR/virtual/virtual-b.txt"
chmod 755 "$DIR" "$DIR/default" "$DIR/virtual"
chmod 644 "$DIR"/default/* "$DIR"/virtual/*

write_config() {
    local port=$1
    tls() {
        cat <<CONF
  <IfModule mod_tls.c>
    TLSEngine on
    TLSRequired off
    TLSProtocol TLSv1.2 TLSv1.3
    TLSRSACertificateFile $CA/server.crt
    TLSRSACertificateKeyFile $CA/server.key
    TLSOptions NoSessionReuseRequired
    TLSLog $DIR/run/tls.log
  </IfModule>
CONF
    }
    anonymous() {
        cat <<CONF
  <Anonymous $1>
    User ftp
    Group nogroup
    UserAlias anonymous ftp
    RequireValidShell off
    <Limit WRITE>
      DenyAll
    </Limit>
  </Anonymous>
CONF
    }
    {
        cat <<CONF
ServerType standalone
ServerName "default"
DefaultAddress 127.0.0.1
SocketBindTight on
Port $port
UseIPv6 off
User nobody
Group nogroup
PidFile $DIR/run/proftpd.pid
ScoreboardFile $DIR/run/scoreboard
SystemLog $DIR/run/system.log
TransferLog none
WtmpLog off
UseReverseDNS off
DelayEngine off
AuthOrder mod_auth_unix.c
ModulePath $PROFTPD_ROOT/usr/lib/proftpd
LoadModule mod_tls.c
CONF
        tls
        anonymous "$DIR/default"
        echo "<VirtualHost 127.0.0.1>"
        echo "  ServerName \"virtual\""
        echo "  ServerAlias localhost"
        echo "  Port $port"
        tls
        anonymous "$DIR/virtual"
        echo "</VirtualHost>"
    } > "$DIR/proftpd.conf"
}

start_proftpd() {
    write_config "$1"
    setsid "$PROFTPD" --nodaemon --config "$DIR/proftpd.conf" > "$DIR/proftpd.out" 2>&1 < /dev/null &
    echo $! > "$DIR/proftpd.pid"
}

if ! listen_on_free_port "$DIR/proftpd.pid" proftpd start_proftpd; then
    cat "$DIR/proftpd.out" "$DIR/run/system.log" >&2 || true
    exit 1
fi
write_facts proftpd 127.0.0.1 "$PORT" anonymous "ferrolin@localhost" "$DIR/virtual" ""
echo "ProFTPD listens on 127.0.0.1:$PORT (pid $(cat "$DIR/proftpd.pid"))"
