# Shared by the start and stop scripts of the test servers (sourced, not run).
# Every server keeps its state in $SERVERS_DIR/<name>/, its connection facts in
# $SERVERS_DIR/<name>.env and its ODBC data source in $SERVERS_DIR/odbc/odbc.d/<name>.ini.

servers_init() {
    SERVERS_DIR=$(realpath -m "$1")
    mkdir -p "$SERVERS_DIR/odbc/odbc.d"
}

# A TCP port on 127.0.0.1 that nothing listens on right now.
free_port() {
    /usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

random_password() {
    /usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))'
}

under_ci() {
    [ "$(printf '%s' "${CI:-}" | tr '[:upper:]' '[:lower:]')" = "true" ]
}

# A server that cannot run here: fails under CI, otherwise lets its tests skip.
unavailable() {
    echo "$1" >&2
    if under_ci; then
        exit 1
    fi
    echo "tests that need this server will be skipped" >&2
    exit 0
}

# Rebuilds odbc.ini from the data-source fragments, under a lock because servers start in parallel.
rebuild_odbc_ini() {
    (
        flock 9
        tmp="$SERVERS_DIR/odbc/odbc.ini.tmp"
        : > "$tmp"
        for f in "$SERVERS_DIR"/odbc/odbc.d/*.ini; do
            [ -e "$f" ] && { cat "$f"; echo; } >> "$tmp"
        done
        chmod 600 "$tmp"
        mv "$tmp" "$SERVERS_DIR/odbc/odbc.ini"
    ) 9>"$SERVERS_DIR/odbc/.lock"
}

# write_facts NAME HOST PORT USER PASSWORD DATABASE DSN
write_facts() {
    local file="$SERVERS_DIR/$1.env"
    umask 077
    printf 'host=%s\nport=%s\nuser=%s\npassword=%s\ndatabase=%s\ndsn=%s\n' "$2" "$3" "$4" "$5" "$6" "$7" > "$file.tmp"
    mv "$file.tmp" "$file"
}

forget_server() {
    rm -f "$SERVERS_DIR/$1.env" "$SERVERS_DIR/odbc/odbc.d/$1.ini"
    rebuild_odbc_ini
}

# stop_pid PIDFILE SIGNAL: stops the process recorded in PIDFILE (one these scripts started) and
# waits for it to end.
stop_pid() {
    local pidfile=$1 signal=$2 pid
    [ -s "$pidfile" ] || return 0
    pid=$(head -n1 "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill "-$signal" "$pid" 2>/dev/null || true
        for _ in $(seq 1 300); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pidfile"
}
