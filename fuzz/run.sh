#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ and runs each for a bounded time.
#
#   fuzz/run.sh [-t SECONDS] [-j JOBS] [-k] [TARGET...]
#
# -t  seconds each target runs (default 20)
# -j  processes per target (default 1; more runs libFuzzer's fork mode)
# -k  keep going after a finding (fork mode), to collect several in a long run
# TARGET is NAME for fuzz/NAME_fuzz.cpp; without one, every target runs, all
# at the same time.
#
# A target runs on its corpus build-fuzz/corpus/NAME, kept from run to run,
# together with seeds that fuzz/NAME.seeds writes afresh from the tests
# (run as "bash fuzz/NAME.seeds SEED_DIR BUILD_DIR"), the dictionary
# fuzz/NAME.dict and the extra libFuzzer flags of fuzz/NAME.options (one
# line) when present. Any crash, sanitizer report, leak, hang (one input
# running over 10 s) or memory blow-up fails the run; the input that did it
# is kept in build-fuzz/findings/NAME/ and the log in build-fuzz/logs/.
# FUZZ_BUILD names another build directory than build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
jobs=1
keep_going=0
while getopts "t:j:kh" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    k) keep_going=1 ;;
    *) sed -n '2,20s/^# \{0,1\}//p' "$0"; [ "$opt" = h ] && exit 0; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

source fuzz/targets.bash
build_targets
target_names "$@"

# Runs one target; its status is the run's.
fuzz_one() {
  local name=$1 flags
  prepare_target "$name"
  target_flags "$name"
  flags=(-max_total_time="$seconds" "${flags[@]}")
  if [ "$jobs" -gt 1 ] || [ $keep_going = 1 ]; then
    flags+=(-fork="$jobs" -ignore_crashes=$keep_going -ignore_timeouts=$keep_going -ignore_ooms=$keep_going)
  fi
  "$build/fuzz/${name}_fuzz" "${flags[@]}" "$build/corpus/$name" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1
}

# Executions and the corpus size, from the log.
summary() {
  local log=$build/logs/$1.log runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  echo "${runs:-?} executions, corpus $(find "$build/corpus/$1" -type f | wc -l) inputs"
}

mkdir -p "$build/logs"
stamp=$build/logs/.started
touch "$stamp"
# Inputs that this run kept as findings, and in fork mode (-j, -k) also the
# jobs that ended badly: a job killed from outside leaves no input.
findings() {
  local kept oom=0 timeout=0 crash=0
  kept=$(find "$build/findings/$1" -type f -newer "$stamp" 2>/dev/null | wc -l)
  IFS=/ read -r oom timeout crash < <(sed -n 's|.*oom/timeout/crash: \([0-9/]*\).*|\1|p' "$build/logs/$1.log" | tail -1) || true
  echo $((kept + ${oom:-0} + ${timeout:-0} + ${crash:-0}))
}

declare -A pid
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pid[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  if wait "${pid[$t]}" && [ "$(findings "$t")" = 0 ]; then
    echo "fuzz $t: ok, $(summary "$t") in ${seconds} s"
  else
    failed=1
    echo "fuzz $t: FAILED ($(summary "$t"), $(findings "$t") findings); log $build/logs/$t.log, inputs in $build/findings/$t/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*Test unit written)' "$build/logs/$t.log" | head -20 || true
  fi
done
exit $failed
