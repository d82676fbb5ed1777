# Wcode files that once crashed, hung or misled the run-time (hostile/):
# minimised mutants of the test programs, and valid_*, valid programs (the
# endless read() is tests/programs/io/read_long_lines.sh). Each
# must be refused at load time, stopped with a clean error or run to its
# end: exit status 0 or 1, never a signal, a hang or a sanitizer report.
set -u
wrun=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/../../expect.bash"
scratch wrun-hostile
for f in "$here"/hostile/*.wcx; do
  (cd "$tmp" && WRUN_MAX_IMAGE=256M timeout 20 "$wrun" "$f" </dev/null >/dev/null 2>"$tmp/err")
  status=$?
  if [ $status -gt 1 ] || grep -qE 'Sanitizer|runtime error:' "$tmp/err"; then
    failures=$((failures + 1))
    echo "$(basename "$f"): status $status"; head -n 5 "$tmp/err"
  fi
done
# Faults in the code are named with their procedure and offset.
(cd "$tmp" && "$wrun" "$here/hostile/35_interp.wcx" 2>"$tmp/err")
if ! diff -u - "$tmp/err" <<'OUT'; then
error in startup code
malformed interpreter file
procedure main, offset 0x9e: branch target -0x48ffff7c is outside the code
OUT
  failures=$((failures + 1))
fi
finish
