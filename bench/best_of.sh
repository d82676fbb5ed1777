# Sourced by the benchmark scripts.
# best_of RUNS OUT CMD [ARG...]: runs CMD RUNS times with its standard
# output in OUT and prints the best wall-clock time in seconds, as timed by
# the shell's time keyword.
best_of() {
  local runs=$1 out=$2 best= t
  shift 2
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT=%3R; time "$@" >"$out"; } 2>&1 )
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}
