# GetSpace fails quietly, without a run-time error, when the static region
# cannot grow any further; what FreeSpace gives back can be had again.
# usage: getspace_exhausted.sh WCAS WRUN WRUN_PLAIN (the translator lies beside WCAS)
set -u
wrenc=$(dirname "$1")/wrenc wrun=$2
source "$(dirname "$0")/../../expect.bash"
scratch wrun-getspace

cat >"$tmp/exhaust.wrn" <<'WREN'
procedure main()
   local n, p, last
   n := 0
   while p := GetSpace(60000) do {
      n +:= 1
      last := p
   }
   write(n > 10 & "ran out quietly")
   write(&errornumber | "no error")
   FreeSpace(last)
   write(GetSpace(60000) & "freed space is used again")
   write(GetSpace(60000) | "and then it is gone")
end
WREN
"$wrenc" -o "$tmp/exhaust.wcx" "$tmp/exhaust.wrn" || exit 1
env -u STATSIZE -u STATINCR -u STRSIZE -u HEAPSIZE WRUN_MAX_IMAGE=8M "$wrun" "$tmp/exhaust.wcx" >"$tmp/out" 2>&1
status=$?
printf 'ran out quietly\nno error\nfreed space is used again\nand then it is gone\n' >"$tmp/want"
if [ $status -ne 0 ] || ! cmp -s "$tmp/want" "$tmp/out"; then
  echo "FAIL: exit status $status; output:"
  cat "$tmp/out"
  exit 1
fi
