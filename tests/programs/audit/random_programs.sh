# Random Wren programs through the translator and the run-time: each must
# end with its output, a run-time error report or a clean failure, never a
# signal, a hang, a system error or a sanitizer report. The programs come
# from random_wren.pl with fixed seeds, so a failure can be reproduced with
#   perl random_wren.pl SEED > p.wrn; wrenc p.wrn; wrun p.wcx
set -u
wrun=$2
here=$(cd "$(dirname "$0")" && pwd)
wrenc=$(dirname "$wrun")/wrenc
source "$(dirname "$0")/../../expect.bash"
scratch wrun-random
programs=${RANDOM_PROGRAMS:-60}
ran=0

for seed in $(seq 1 "$programs"); do
  perl "$here/random_wren.pl" "$seed" >"$tmp/p.wrn"
  "$wrenc" -o "$tmp/p.wcx" "$tmp/p.wrn" >/dev/null 2>"$tmp/wrenc.err"
  status=$?
  if [ $status -gt 1 ]; then
    echo "seed $seed: wrenc ended with status $status"; head -n 5 "$tmp/wrenc.err"
    failures=$((failures + 1)); continue
  fi
  [ $status -eq 0 ] || continue
  ran=$((ran + 1))
  (cd "$tmp" && timeout 60 "$wrun" p.wcx </dev/null >"$tmp/out" 2>"$tmp/err")
  status=$?
  if [ $status -gt 1 ] || grep -q -e 'System error' -e 'Sanitizer' -e 'runtime error:' "$tmp/err"; then
    echo "seed $seed: wrun ended with status $status"; head -n 12 "$tmp/err"
    failures=$((failures + 1))
  fi
done

echo "$ran of $programs random programs translated and ran"
if [ $ran -lt $((programs / 2)) ]; then echo "too few random programs translate"; exit 1; fi
finish
