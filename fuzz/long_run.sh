#!/usr/bin/env bash
# A long fuzz run: WORKERS processes per target for MINUTES, then one summary
# line per target, and status 1 if anything was found.
#
#   fuzz/long_run.sh [-w WORKERS] [-m MINUTES] [-c CORES] [TARGET...]
#
# -w  processes per target (default 4)
# -m  minutes (default 30)
# -c  the cores to run on, as taskset -c takes them (default any)
# TARGET is NAME for fuzz/NAME_fuzz.cpp; the default is wcode.
#
# Each worker is a libFuzzer process of its own on the target's corpus
# build-fuzz/corpus/NAME, which all workers add to and reread, and on the
# seeds of fuzz/run.sh. A worker stopped by a finding keeps the input in
# build-fuzz/findings/NAME/ and starts again for the time left; each
# start's log is build-fuzz/logs/long/NAME.WORKER.START.log. The summary
# adds up the executions of every start ("stat::number_of_executed_units",
# or the last "#N" of a start that was killed) and sorts each start that
# did not end cleanly by what ended it:
#   fuzz NAME: E executions (W workers x M min, S starts), crashes C,
#   sanitizer findings F, hangs/timeouts H, memory blow-ups B
# FUZZ_BUILD names another build directory than build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

workers=4
minutes=30
cores=
while getopts "w:m:c:h" opt; do
  case $opt in
    w) workers=$OPTARG ;;
    m) minutes=$OPTARG ;;
    c) cores=$OPTARG ;;
    *) sed -n '2,22s/^# \{0,1\}//p' "$0"; [ "$opt" = h ] && exit 0; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- wcode

source fuzz/targets.bash
build_targets
target_names "$@"
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

logs=$build/logs/long
rm -rf "$logs"
mkdir -p "$logs"
start=$(date +%s)
end=$((start + minutes * 60))
stop=$logs/.stop

# One worker: starts of the fuzzer until the time is up. A start's exit
# status is kept beside its log.
worker() {
  local name=$1 w=$2 k=0 left flags
  target_flags "$name"
  while [ ! -e "$stop" ]; do
    left=$((end - $(date +%s)))
    [ $left -ge 5 ] || break
    k=$((k + 1))
    local log=$logs/$name.$w.$k.log status=0
    "${pin[@]}" "$build/fuzz/${name}_fuzz" "${flags[@]}" -max_total_time=$left \
      "$build/corpus/$name" "$build/seeds/$name" >"$log" 2>&1 || status=$?
    echo $status >"$log.status"
  done
}

# What ended one start: nothing (ok: its time was up, or the run was
# interrupted), crash, sanitizer, hang or memory.
# Sanitizer reports come first: the wcode target's harness aborts after a
# child's report, which libFuzzer then calls a deadly signal.
ending() {
  local log=$1 status
  status=$(cat "$log.status" 2>/dev/null || echo killed)
  if grep -qE 'ERROR: (Address|Leak|Memory|UndefinedBehavior)Sanitizer|runtime error:' "$log"; then
    echo sanitizer
  elif grep -qE 'ERROR: libFuzzer: timeout|wcode_fuzz: hang' "$log"; then
    echo hang
  elif grep -qE 'ERROR: libFuzzer: out-of-memory' "$log"; then
    echo memory
  elif [ "$status" = 0 ] || [ "$status" = killed ] || grep -q 'libFuzzer: run interrupted' "$log"; then
    echo ok
  else
    echo crash
  fi
}

# Executions of one start.
executions() {
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
  [ -n "$runs" ] || runs=$(grep -ao '^#[0-9]*' "$1" | tail -1 | tr -d '#')
  echo "${runs:-0}"
}

pids=()
trap 'touch "$stop"; for p in "${pids[@]}"; do pkill -TERM -P "$p" 2>/dev/null || true; done' INT TERM
for t in "${targets[@]}"; do
  prepare_target "$t"
  for w in $(seq "$workers"); do
    worker "$t" "$w" &
    pids+=($!)
  done
done
for p in "${pids[@]}"; do wait "$p" || true; done

failed=0
ran=$((($(date +%s) - start + 30) / 60))  # less than asked when interrupted
for t in "${targets[@]}"; do
  declare -A count=([ok]=0 [crash]=0 [sanitizer]=0 [hang]=0 [memory]=0)
  total=0 starts=0 bad=()
  for log in "$logs/$t".*.log; do
    [ -f "$log" ] || continue
    starts=$((starts + 1))
    total=$((total + $(executions "$log")))
    e=$(ending "$log")
    count[$e]=$((count[$e] + 1))
    [ "$e" = ok ] || bad+=("$log")
  done
  echo "fuzz $t: $total executions ($workers workers x $ran min, $starts starts)," \
    "crashes ${count[crash]}, sanitizer findings ${count[sanitizer]}," \
    "hangs/timeouts ${count[hang]}, memory blow-ups ${count[memory]};" \
    "corpus $(find "$build/corpus/$t" -type f | wc -l) inputs"
  if [ ${#bad[@]} -gt 0 ]; then
    failed=1
    for log in "${bad[@]}"; do
      echo "  $(ending "$log"): $log"
      grep -aE '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*Test unit written|wcode_fuzz:)' "$log" | head -5 | sed 's/^/    /' || true
    done
  fi
  unset count
done
exit $failed
