# Shared by the benchmark scripts (sourced, not run): timing with peak memory, and the delimited
# data file of ROWS rows and 10 columns with a header line.

# measure NAME COMMAND...: runs the command, records seconds and peak resident memory (KiB).
measure() {
    local name=$1
    shift
    python3 - "$name" "$@" <<'PY'
import resource, subprocess, sys, time
name, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
done = subprocess.run(cmd, stdout=subprocess.DEVNULL)
seconds = time.monotonic() - start
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
if done.returncode != 0:
    sys.exit(f"{name}: {' '.join(cmd)} failed with exit code {done.returncode}")
with open(f"{name}.measure", "w") as f:
    f.write(f"{seconds} {peak}\n")
PY
}
seconds() { cut -d' ' -f1 "$1.measure"; }
peak() { cut -d' ' -f2 "$1.measure"; }
rate() { python3 -c "print(int($2 / $(seconds "$1")))"; }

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
