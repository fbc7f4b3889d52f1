# Shared by the benchmark scripts (sourced, not run): the check that their programs are built, the
# run's work folder, timing with peak memory and CPU (the server's too), the delimited data file of
# ROWS rows and 10 columns with a header line and its table, and a package that loads it.

# require_built BUILD PROGRAM...: stops the run when a program is not built in the build tree BUILD.
require_built() {
    local build=$1 program
    shift
    for program in "$@"; do
        [ -x "$program" ] || { echo "build $(basename "$program") first: cmake --build $build" >&2; exit 1; }
    done
}

# enter_work DIR: a new, empty folder for the run's files, made the current folder and the program's
# documents folder; $work names it.
enter_work() {
    work=$1
    rm -rf "$work"
    mkdir -p "$work"
    cd "$work" || exit 1
    export FERROLIN_COMMON_DOCUMENTS=$work
}

# measure NAME COMMAND...: runs the command, records seconds, peak resident memory (KiB) and the
# command's CPU seconds (user and system).
measure() {
    local name=$1
    shift
    python3 - "$name" "$@" <<'PY'
import resource, subprocess, sys, time
name, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
done = subprocess.run(cmd, stdout=subprocess.DEVNULL)
seconds = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if done.returncode != 0:
    sys.exit(f"{name}: {' '.join(cmd)} failed with exit code {done.returncode}")
with open(f"{name}.measure", "w") as f:
    f.write(f"{seconds} {usage.ru_maxrss} {usage.ru_utime + usage.ru_stime}\n")
PY
}
seconds() { cut -d' ' -f1 "$1.measure"; }
peak() { cut -d' ' -f2 "$1.measure"; }
client_cpu() { cut -d' ' -f3 "$1.measure"; }
rate() { python3 -c "print(int($2 / $(seconds "$1")))"; }

# server_cpu PID: the CPU seconds of the server process PID so far, with those of its children
# alive now and of the children it has reaped (PostgreSQL's backends, say).
server_cpu() {
    python3 - "$1" <<'PY'
import os, sys
server = sys.argv[1]
def fields(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()
ticks = sum(int(x) for x in fields(server)[11:15])
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        f = fields(pid)
    except OSError:
        continue
    if f[1] == server:
        ticks += int(f[11]) + int(f[12])
print(ticks / os.sysconf("SC_CLK_TCK"))
PY
}

# timed NAME SERVER_PID COMMAND...: measure, with the CPU seconds the server spent meanwhile
# (server_cpu) in NAME.cpu.
timed() {
    local name=$1 server=$2 before
    shift 2
    before=$(server_cpu "$server")
    measure "$name" "$@"
    python3 -c "print(round($(server_cpu "$server") - $before, 2))" > "$name.cpu"
}

# data.csv: a header line and ROWS rows of 10 columns.
make_data() {
    python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w", newline="") as f:
    f.write("id,code,name,city,amount,qty,ratio,flag,note,day\r\n")
    for i in range(1, n + 1):
        f.write(f"{i},C{i % 977},Name {i},City {i % 101},{i * 1.25:.2f},{i % 1000},{(i % 97) / 7:.4f},"
                f"{i % 2},note number {i},2026-{1 + i % 12:02d}-{1 + i % 28:02d}\r\n")
PY
}

# make_typed_data ROWS FILE: a header line and ROWS rows of typed_columns: integers, amounts with
# two decimals (some negative), texts and dates as YYYY-MM-DD.
make_typed_data() {
    python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w", newline="") as f:
    f.write("id,qty,price,amount,name,city,code,note,created,shipped\r\n")
    for i in range(1, n + 1):
        f.write(f"{i},{i % 1000},{(i * 37) % 100000 / 100:.2f},{((i * 7919) % 2000001 - 1000000) / 100:.2f},"
                f"Name {i},City {i % 101},C{i % 977},note number {i},"
                f"20{10 + i % 16}-{1 + i % 12:02d}-{1 + i % 28:02d},2026-{1 + (i // 7) % 12:02d}-{1 + i % 27:02d}\r\n")
PY
}
typed_columns="id qty price amount name city code note created@YYYY-MM-DD shipped@YYYY-MM-DD"
# The table of make_typed_data's file, without a key.
typed_table_sql="CREATE TABLE perf(id INTEGER, qty INTEGER, price REAL, amount REAL, name VARCHAR(20), city VARCHAR(20), code VARCHAR(10), note VARCHAR(40), created DATE, shipped DATE)"

# The columns of make_data's file, in order.
columns="id code name city amount qty ratio flag note day"

# data_table_sql ID_TYPE: the statement that creates the table bench for make_data's columns, its id
# of ID_TYPE ("INTEGER", "INTEGER PRIMARY KEY").
data_table_sql() {
    echo "CREATE TABLE bench (id $1, code VARCHAR(10), name VARCHAR(40), city VARCHAR(40),
  amount DOUBLE PRECISION, qty INTEGER, ratio DOUBLE PRECISION, flag INTEGER, note VARCHAR(60), day VARCHAR(10));"
}

# package FILE SOURCE_KEYS TARGET_KEYS SQL_BEFORE KEY FIELD...: a package whose source and target
# sections hold the key lines of SOURCE_KEYS and TARGET_KEYS (separated by "|"), with a source
# field and a field mapped to it per FIELD name; the field KEY (none when empty) is the key, and
# SQL_BEFORE (none when empty) runs before the rows. A FIELD "+NAME" is a source field that no
# target field takes, "NAME:=EXPRESSION" a target field calculated by EXPRESSION, and "NAME@MASK" a
# field mapped with the format MASK.
package() {
    python3 - "$@" <<'PY'
import sys
out, source, target, before, key, *fields = sys.argv[1:]
sources = [c.lstrip("+") for c in fields if ":=" not in c]
L = ["Description=benchmark", "Datasource", ""] + source.split("|") + ["", "SourceFields", ""]
L += [f":{c.partition('@')[0]}=[{i * 10 + 1},{i * 10 + 10}]" for i, c in enumerate(sources)]
L += ["", "DataTarget", ""] + target.split("|") + [""]
for c in fields:
    if c.startswith("+"):
        continue
    c, calculated = c.split(":=", 1) if ":=" in c else (c, "")
    c, _, form = c.partition("@")
    L += ["Field=" + c, "Mapping=" + ("Calculated" if calculated else "Mapped To"),
          "MappedTo=" + ("" if calculated else c), "Calculated=" + calculated, "Format=" + form, "Default=",
          "IfNull=Ignore", "IfError=Reject", "Key=" + ("True" if c == key else "False"), "Notes=", ""]
if before:
    L += ["SqlBefore", "", before, ""]
open(out, "wb").write(b"\xef\xbb\xbf" + "\r\n".join(L).encode())
PY
}

# write_package FILE DATA KEY TARGET_LINE...: a package that loads DATA (a file of make_data) into the
# target its TARGET_LINEs describe ("DataTargetType=ODBC", "TargetTable=bench", ...), each column into
# the field of its name; the field KEY (none when empty) is the key. The columns are package_columns
# where it is set (typed_columns for a file of make_typed_data).
write_package() {
    local out=$1 data=$2 key=$3
    shift 3
    local target
    target=$(IFS="|"; echo "$*")
    # shellcheck disable=SC2086 # one field per column
    package "$out" "DataSourceType=TEXT|Delimited=True|Delimiter=,|Quote=\"|HeaderLines=1|FileEncoding=2|SourceFile=$data|LineTerminator={CR}+{LF},{LF}|WriteRejected=False|AbortOnError=False" \
        "$target" "" "$key" ${package_columns:-$columns}
}
