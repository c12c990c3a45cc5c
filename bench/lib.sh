# Sourced by the bench scripts: timing of whole processes and the figure lines that
# bench/run gathers into one table.
. "$(dirname "${BASH_SOURCE[0]}")/users-env.sh"

# median_ms RUNS CMD...: the median wall time of RUNS runs (after one warm-up), in ms.
median_ms() {
  local runs=$1; shift
  "$@" >/dev/null 2>&1 || true
  for _ in $(seq "$runs"); do
    # bash's own clock: a `date` process on each side would add its start-up to the
    # figure. Its decimal sign follows the locale, so only the digits are kept (µs).
    local s e
    s=${EPOCHREALTIME//[!0-9]/}; "$@" >/dev/null 2>&1 || true; e=${EPOCHREALTIME//[!0-9]/}
    echo $((e - s))
  done | sort -n | awk '{a[NR]=$1} END {printf "%.1f\n", a[int((NR+1)/2)] / 1000}'
}

# peak_mib CMD...: the largest resident size the command reached, in MiB.
peak_mib() {
  local f; f=$(mktemp)
  /usr/bin/time -f %M -o "$f" "$@" >/dev/null 2>&1 || true
  awk 'END {printf "%.1f\n", $1 / 1024}' "$f"; rm -f "$f"  # after a line on a failed exit
}

# median_of RUNS CMD...: the median of the number CMD prints after KEY (given as
# $KEY), one fresh process per run.
median_of() {
  local runs=$1 key=$2; shift 2
  for _ in $(seq "$runs"); do "$@" 2>/dev/null | awk -v k="$key" '$1 == k {print $2}'; done |
    sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# figure NAME VALUE: one line for the table; the name as in bench/baselines.
figure() { printf '@figure\t%s\t%s\n' "$1" "$2"; }

# The scripts' arithmetic prints numbers with a point, whatever the users' locale.
awk() { LC_ALL=C command awk "$@"; }
