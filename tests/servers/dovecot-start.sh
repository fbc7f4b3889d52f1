#!/usr/bin/env bash
# Starts a Dovecot IMAP and POP3 server for the tests on 127.0.0.1, with plain and TLS ports (the
# test certificate authority signs its certificate). Every user name logs in with the one password,
# and user NAME's mailbox is the maildir DATABASE/NAME/Maildir, which the tests make and fill
# (folders open to the server, mode 0777), so that each test has a mailbox of its own.
# Usage: dovecot-start.sh SERVERS_DIR. Writes SERVERS_DIR/dovecot-imap.env, dovecot-imaps.env,
# dovecot-pop3.env and dovecot-pop3s.env; user is a name to use, database the mail folder.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/dovecot
stop_pid "$DIR/run/master.pid" TERM dovecot
for kind in imap imaps pop3 pop3s; do
    rm -f "$SERVERS_DIR/dovecot-$kind.env"
done

[ -x /usr/sbin/dovecot ] || unavailable "Dovecot is not installed (/usr/sbin/dovecot missing)"
[ "$(id -u)" -eq 0 ] || unavailable "the Dovecot test server runs as root (it serves a system user)"
id dovecot >/dev/null 2>&1 || unavailable "the system user dovecot does not exist"
bash "$(dirname "$0")/test-ca.sh" "$SERVERS_DIR"

rm -rf "$DIR"
mkdir -p "$DIR/run" "$DIR/state" "$DIR/mail"
chmod 755 "$DIR"
USER=ferrolin
PASS=$(random_password)
MAILUID=$(id -u dovecot)
MAILGID=$(id -g dovecot)
# The tests write mailboxes as root: the mail folder is open to both.
chmod 1777 "$DIR/mail"

write_config() {
    cat > "$DIR/dovecot.conf" <<CONF
base_dir = $DIR/run
state_dir = $DIR/state
log_path = $DIR/dovecot.log
protocols = imap pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$SERVERS_DIR/test-ca/server.crt
ssl_key = <$SERVERS_DIR/test-ca/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
# Tests log in with wrong passwords on purpose: answer them at once.
auth_failure_delay = 0
first_valid_uid = $MAILUID
last_valid_uid = $MAILUID
mail_location = maildir:$DIR/mail/%u/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = static
  args = password=$PASS
}
userdb {
  driver = static
  args = uid=$MAILUID gid=$MAILGID home=$DIR/mail/%u
}
service imap-login {
  inet_listener imap {
    port = $IMAP
  }
  inet_listener imaps {
    port = $IMAPS
    ssl = yes
  }
}
service pop3-login {
  inet_listener pop3 {
    port = $POP3
  }
  inet_listener pop3s {
    port = $POP3S
    ssl = yes
  }
}
service anvil {
  chroot =
}
service stats {
  unix_listener stats-reader {
    mode = 0600
  }
  unix_listener stats-writer {
    mode = 0600
  }
}
CONF
}

# The ports are free when chosen but could be taken before the server binds them: try a few.
started=
for _ in 1 2 3; do
    IMAP=$(free_port) IMAPS=$(free_port) POP3=$(free_port) POP3S=$(free_port)
    write_config
    if /usr/sbin/dovecot -c "$DIR/dovecot.conf" 2>>"$DIR/start.log"; then
        for _ in $(seq 1 50); do
            [ -s "$DIR/run/master.pid" ] && break
            sleep 0.1
        done
        ok=1
        for port in $IMAP $IMAPS $POP3 $POP3S; do
            port_ready=
            for _ in $(seq 1 50); do
                if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
                    port_ready=1
                    break
                fi
                sleep 0.1
            done
            [ -n "$port_ready" ] || ok=
        done
        if [ -n "$ok" ]; then
            started=1
            break
        fi
        stop_pid "$DIR/run/master.pid" TERM dovecot
    fi
done
if [ -z "$started" ]; then
    cat "$DIR/start.log" "$DIR/dovecot.log" >&2 2>/dev/null || true
    exit 1
fi

MAILDIR=$DIR/mail
write_facts dovecot-imap 127.0.0.1 "$IMAP" "$USER" "$PASS" "$MAILDIR" ""
write_facts dovecot-imaps 127.0.0.1 "$IMAPS" "$USER" "$PASS" "$MAILDIR" ""
write_facts dovecot-pop3 127.0.0.1 "$POP3" "$USER" "$PASS" "$MAILDIR" ""
write_facts dovecot-pop3s 127.0.0.1 "$POP3S" "$USER" "$PASS" "$MAILDIR" ""
echo "Dovecot listens on 127.0.0.1: IMAP $IMAP, IMAPS $IMAPS, POP3 $POP3, POP3S $POP3S (pid $(cat "$DIR/run/master.pid"))"
