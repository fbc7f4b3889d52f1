#!/usr/bin/env bash
# Starts a MariaDB server for the tests on 127.0.0.1 and a free port.
# Usage: mariadb-start.sh SERVERS_DIR. Writes SERVERS_DIR/mariadb.env and the data source FerrolinMariaDB.
set -euo pipefail
. "$(dirname "$0")/common.sh"
servers_init "$1"

DIR=$SERVERS_DIR/mariadb
stop_pid "$DIR/server.pid" TERM mariadbd
forget_server mariadb

command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || unavailable "MariaDB is not installed (mariadbd missing)"
MARIADBD=$(command -v mariadbd || echo /usr/sbin/mariadbd)
if [ "$(id -u)" -eq 0 ]; then
    id mysql >/dev/null 2>&1 || unavailable "the system user mysql does not exist"
    RUNAS=mysql
else
    RUNAS=$(id -un)
fi

rm -rf "$DIR"
mkdir -p "$DIR/data" "$DIR/tmp"
chmod 700 "$DIR"
[ "$(id -u)" -eq 0 ] && chown -R mysql: "$DIR"

mariadb-install-db --no-defaults --user="$RUNAS" --datadir="$DIR/data" \
    --auth-root-authentication-method=normal --skip-test-db --tmpdir="$DIR/tmp" > "$DIR/install.log" 2>&1 ||
    { cat "$DIR/install.log" >&2; exit 1; }

ping_server() { mariadb-admin --no-defaults --socket="$DIR/sock" -u root ping >/dev/null 2>&1; }

started=
for _ in 1 2 3; do
    PORT=$(free_port)
    # All standard streams go to files: CTest waits for every holder of the test's output to close it.
    setsid "$MARIADBD" --no-defaults --user="$RUNAS" --datadir="$DIR/data" --bind-address=127.0.0.1 --tmpdir="$DIR/tmp" \
        --port="$PORT" --socket="$DIR/sock" --skip-log-bin --skip-name-resolve \
        --log-error="$DIR/server.log" --pid-file="$DIR/mariadbd.pid" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=64M \
        < /dev/null > "$DIR/stdout.log" 2>&1 &
    pid=$!
    echo "$pid" > "$DIR/server.pid"
    for _ in $(seq 1 600); do
        ping_server && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ping_server; then
        started=1
        break
    fi
    stop_pid "$DIR/server.pid" TERM mariadbd
done
if [ -z "$started" ]; then
    cat "$DIR/server.log" >&2 || true
    exit 1
fi

PASS=$(random_password)
mariadb --no-defaults --socket="$DIR/sock" -u root <<SQL
CREATE DATABASE ferrolin CHARACTER SET utf8mb4;
CREATE USER 'ferrolin'@'127.0.0.1' IDENTIFIED BY '$PASS';
CREATE USER 'ferrolin'@'localhost' IDENTIFIED BY '$PASS';
GRANT ALL ON ferrolin.* TO 'ferrolin'@'127.0.0.1';
GRANT ALL ON ferrolin.* TO 'ferrolin'@'localhost';
GRANT CREATE USER ON *.* TO 'ferrolin'@'127.0.0.1';
SQL

set_data_source mariadb "[FerrolinMariaDB]
Driver=MariaDB Unicode
Server=127.0.0.1
Port=$PORT
Database=ferrolin
User=ferrolin
Password=$PASS"
write_facts mariadb 127.0.0.1 "$PORT" ferrolin "$PASS" ferrolin FerrolinMariaDB
echo "MariaDB listens on 127.0.0.1:$PORT (pid $pid)"
