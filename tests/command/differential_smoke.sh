# The differential runner and the random program generator still work: a
# few generated programs translate without a message and run the same twice
# under one build, with frequent collection too (a run that differs from
# itself reads memory it should not). Bounded to a few seconds.
source "$(dirname "$0")/check.bash" "$@"
diff_dir=$source_dir/fuzz/differential
for seed in 1 2 3 4 5 6; do
  python3 "$diff_dir/generate.py" "$seed" "$tmp/r$seed.wrn"
  expect "generated program $seed translates silently" 0 "" "" "$wrenc" -o "r$seed.wcx" "r$seed.wrn"
done
python3 "$diff_dir/generate.py" 1 "$tmp/again.wrn"
check "the same seed gives the same program" cmp -s "$tmp/r1.wrn" "$tmp/again.wrn"
(cd "$tmp" && "$diff_dir/run.sh" -j 1 -t 20 -s default,small -o "$tmp/results" "$build" "$build" "$tmp"/r?.wrn) >"$tmp/report" 2>&1
status=$?
check "same build twice, same results: $(tail -n 3 "$tmp/report")" [ $status = 0 ]
check "every run compared" grep -q '^6 programs, 12 runs compared, 0 skipped, 0 divergences' "$tmp/report"
finish
