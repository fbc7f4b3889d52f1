#!/usr/bin/env bash
# Starts an OpenLDAP slapd for the directory tests on 127.0.0.1: StartTLS on one free port, ldaps
# on another (certificates of the test authority, test-ca.sh), with the schema, entries and root
# entry of ldap/, 2,500 bulk users and the memberof overlay.
# Usage: slapd-start.sh SERVERS_DIR. Writes SERVERS_DIR/slapd.env (StartTLS port, the
# administrator and its password, the base) and SERVERS_DIR/slapd-ldaps.env (ldaps port, the user
# Alice and her password, the base).
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"
HERE=$(cd "$(dirname "$0")" && pwd)

DIR=$SERVERS_DIR/slapd
BASE="dc=ferrolin,dc=test"
ADMIN="cn=admin,$BASE"
ALICE="cn=Alice Archer,ou=People,$BASE"
stop_pid "$DIR/slapd.pid" TERM slapd
forget_server slapd
forget_server slapd-ldaps

SLAPD=/usr/sbin/slapd
[ -x "$SLAPD" ] || unavailable "slapd is not installed ($SLAPD missing)"
command -v ldapadd >/dev/null || unavailable "ldap-utils is not installed (ldapadd missing)"

bash "$HERE/test-ca.sh" "$SERVERS_DIR"
CA=$SERVERS_DIR/test-ca

rm -rf "$DIR"
mkdir -p "$DIR/data"
chmod 700 "$DIR"
ADMINPASS=$(random_password)
ALICEPASS=$(random_password)
HASH=$(/usr/sbin/slappasswd -s "$ADMINPASS")

(umask 077 && cat > "$DIR/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include $HERE/ldap/directory.schema
pidfile $DIR/slapd.pid
argsfile $DIR/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
moduleload memberof
TLSCACertificateFile $CA/ca.crt
TLSCertificateFile $CA/server.crt
TLSCertificateKeyFile $CA/server.key
sizelimit unlimited
rootDSE $HERE/ldap/rootdse.ldif

database mdb
suffix "$BASE"
rootdn "$ADMIN"
rootpw $HASH
directory $DIR/data
maxsize 268435456
overlay memberof
memberof-group-oc group
memberof-member-ad member
memberof-memberof-ad memberOf
access to attrs=userPassword by self write by anonymous auth by * none
access to * by * read
CONF
)

# The bulk users of the paging tests, loaded with the fixed entries before the start.
{
    cat "$HERE/ldap/entries.ldif"
    for n in $(seq -w 1 2500); do
        printf '\ndn: cn=bulk%s,ou=Bulk,%s\nobjectClass: user\ncn: bulk%s\nsAMAccountName: bulk%s\nobjectCategory: user\n' \
            "$n" "$BASE" "$n" "$n"
    done
} > "$DIR/entries.ldif"
/usr/sbin/slapadd -q -f "$DIR/slapd.conf" -l "$DIR/entries.ldif" > "$DIR/slapadd.log" 2>&1 ||
    { cat "$DIR/slapadd.log" >&2; exit 1; }

SOCKET="$DIR/ldapi"
LDAPI="ldapi://$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$SOCKET")"
started=
for _ in 1 2 3; do
    PORT=$(free_port)
    TLSPORT=$(free_port)
    if "$SLAPD" -f "$DIR/slapd.conf" -h "ldap://127.0.0.1:$PORT/ ldaps://127.0.0.1:$TLSPORT/ $LDAPI" \
        > "$DIR/slapd.log" 2>&1; then
        for _ in $(seq 1 100); do
            [ -S "$SOCKET" ] && [ -s "$DIR/slapd.pid" ] && break
            sleep 0.1
        done
        if ldapwhoami -x -H "$LDAPI" -D "$ADMIN" -w "$ADMINPASS" >/dev/null 2>&1; then
            started=1
            break
        fi
        stop_pid "$DIR/slapd.pid" TERM slapd
    fi
done
if [ -z "$started" ]; then
    cat "$DIR/slapd.log" >&2
    exit 1
fi

ldapadd -x -H "$LDAPI" -D "$ADMIN" -w "$ADMINPASS" -f "$HERE/ldap/groups.ldif" > "$DIR/groups.log" 2>&1 ||
    { cat "$DIR/groups.log" >&2; exit 1; }
ldappasswd -x -H "$LDAPI" -D "$ADMIN" -w "$ADMINPASS" -s "$ALICEPASS" "$ALICE" > /dev/null

write_facts slapd 127.0.0.1 "$PORT" "$ADMIN" "$ADMINPASS" "$BASE" ""
write_facts slapd-ldaps 127.0.0.1 "$TLSPORT" "$ALICE" "$ALICEPASS" "$BASE" ""
echo "slapd listens on 127.0.0.1:$PORT (StartTLS) and :$TLSPORT (ldaps) (pid $(cat "$DIR/slapd.pid"))"
