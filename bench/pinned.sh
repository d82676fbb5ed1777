# Sourced by the scripts that time programs side by side on one CPU.
# seconds OUT CMD [ARG...]: wall-clock seconds of one run of CMD pinned to
# the CPU in $cpu, its standard output and error in OUT.
seconds() {
  local out=$1 TIMEFORMAT=%3R
  shift
  { time taskset -c "$cpu" "$@" >"$out" 2>&1; } 2>&1
}
# median N...: the middle one of the numbers given (the upper of two).
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
