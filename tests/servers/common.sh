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

# set_data_source NAME [TEXT]: puts the data-source section TEXT of server NAME into odbc.ini, or
# removes it when TEXT is missing. Under a lock: servers start and stop in parallel.
set_data_source() {
    local name=$1 text=${2:-}
    (
        flock 9
        local dir="$SERVERS_DIR/odbc" f
        if [ -n "$text" ]; then
            (umask 077 && printf '%s\n' "$text" > "$dir/odbc.d/$name.ini")
        else
            rm -f "$dir/odbc.d/$name.ini"
        fi
        (umask 077 && : > "$dir/odbc.ini.tmp")
        for f in "$dir"/odbc.d/*.ini; do
            if [ -e "$f" ]; then
                { cat "$f"; echo; } >> "$dir/odbc.ini.tmp"
            fi
        done
        mv "$dir/odbc.ini.tmp" "$dir/odbc.ini"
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
    rm -f "$SERVERS_DIR/$1.env"
    set_data_source "$1"
}

# stop_pid PIDFILE SIGNAL PROGRAM: stops the process recorded in PIDFILE (one these scripts
# started) and waits for it to end. An id that no longer belongs to PROGRAM (the server ended and
# the id was given to another process) is left alone.
stop_pid() {
    local pidfile=$1 signal=$2 program=$3 pid
    [ -s "$pidfile" ] || return 0
    pid=$(head -n1 "$pidfile")
    is_program() { [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$program" ]; }
    if [[ "$pid" =~ ^[0-9]+$ ]] && is_program; then
        kill "-$signal" "$pid" 2>/dev/null || true
        for _ in $(seq 1 300); do
            is_program || break
            sleep 0.1
        done
        if is_program; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pidfile"
}

# pg_record_postmaster DIR: when DIR/server.pid is missing but the data folder names a running
# postmaster (a start that timed out or was itself stopped), records that postmaster's id, so
# that it is stopped like any other.
pg_record_postmaster() {
    local dir=$1
    if [ ! -s "$dir/server.pid" ] && [ -s "$dir/data/postmaster.pid" ]; then
        head -n1 "$dir/data/postmaster.pid" > "$dir/server.pid"
    fi
}

# port_open PORT: something takes connections on 127.0.0.1:PORT.
port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# listen_on_free_port PIDFILE PROGRAM START: calls START with a free port; START starts the server
# in the background and writes its process id to PIDFILE. Up to three times, as the port can be
# taken before the server binds it, until 127.0.0.1:PORT takes connections. Sets PORT; false when
# the server never listened (it is stopped then).
listen_on_free_port() {
    local pidfile=$1 program=$2 start=$3 attempt wait
    for attempt in 1 2 3; do
        PORT=$(free_port)
        "$start" "$PORT"
        for wait in $(seq 1 50); do
            port_open "$PORT" && return 0
            kill -0 "$(cat "$pidfile")" 2>/dev/null || break
            sleep 0.1
        done
        stop_pid "$pidfile" TERM "$program"
    done
    return 1
}
