# The console keyboard on a terminal: keys arrive one at a time without
# echo and Enter reads as "\r"; the terminal's mode is the same after the
# run as before it, also when Ctrl-C ends the run.
# usage: terminal.sh WCAS WRUN WRUN_PLAIN (the translator lies beside WCAS)
set -u
wrenc=$(dirname "$1")/wrenc wrun=$2
if ! command -v python3 >/dev/null; then
  echo "python3 is needed to drive a pseudo-terminal; not run"
  exit 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wrun-terminal.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/keys.wrn" <<'WREN'
procedure main()
   kbhit()
   write("ready")
   write(image(getch()))
   write(image(getch()))
   write("ready")
   getch()
   write("not reached")
end
WREN
"$wrenc" -o "$tmp/keys.wcx" "$tmp/keys.wrn" || exit 1

# Runs wrun keys.wcx on a pseudo-terminal, typing each key only after the
# program has said "ready": a, Enter, then Ctrl-C.
timeout 60 python3 - "$wrun" "$tmp/keys.wcx" "$(dirname "$0")" <<'PY'
import os, signal, sys
sys.path.insert(0, sys.argv[3])
from pty_session import Session

run = Session(sys.argv[1], sys.argv[2])
run.read_until(b"ready\r\n")
run.type(b"a")
run.read_until(b'"a"\r\n')
run.type(b"\r")
run.read_until(b'"\\r"\r\nready\r\n')
run.type(b"\x03")
status = run.wait()
mode_after = run.mode()
fail = []
want = b'ready\r\n"a"\r\n"\\r"\r\nready\r\n'
if run.out != want:
    fail.append("output %r, expected %r" % (run.out, want))
if not (os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT):
    fail.append("status %r: not ended by SIGINT" % status)
if mode_after != run.mode_before:
    fail.append("terminal mode not restored: %r, before %r" % (mode_after, run.mode_before))
if fail:
    sys.exit("FAIL: " + "; ".join(fail))
PY
