# The console keyboard on a terminal, each case a program run by wrun on a
# pseudo-terminal and driven by a script of pty_session.py:
# - keys arrive one at a time without echo and Enter reads as "\r"; the
#   terminal's mode is the same after the run as before it, also when Ctrl-C
#   ends the run;
# - a program run by system() after the console has put the terminal in raw
#   mode finds the terminal's own mode; the console's raw mode is back after.
# usage: terminal.sh WCAS WRUN WRUN_PLAIN (the translator lies beside WCAS)
set -u
wrenc=$(dirname "$1")/wrenc wrun=$2
if ! command -v python3 >/dev/null; then
  echo "python3 is needed to drive a pseudo-terminal; not run"
  exit 0
fi
source "$(dirname "$0")/../../expect.bash"
scratch wrun-terminal

# session NAME 3< Wren program < Python script: translates the program and
# runs the script, in which run is a Session of wrun on it, already started.
session() {
  cat <&3 >"$tmp/$1.wrn"
  if ! "$wrenc" -o "$tmp/$1.wcx" "$tmp/$1.wrn"; then
    failures=$((failures + 1))
    return
  fi
  { cat <<'PY'; cat; } >"$tmp/$1.py"
import os, signal, sys
sys.path.insert(0, sys.argv[3])
from pty_session import Session
run = Session(sys.argv[1], sys.argv[2])
PY
  if ! timeout 60 python3 "$tmp/$1.py" "$wrun" "$tmp/$1.wcx" "$(dirname "$0")"; then
    echo "---- $1"
    failures=$((failures + 1))
  fi
}

# Types each key only after the program has said "ready": a, Enter, then Ctrl-C.
session keys 3<<'WREN' <<'PY'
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

session system 3<<'WREN' <<'PY'
procedure main()
   kbhit()
   system("stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon")
   write("ready")
   write(image(getch()))
end
WREN
run.read_until(b"ready\r\n")
run.type(b"x")  # no Enter: raw mode again after the child
run.read_until(b'"x"\r\n')
run.wait()
if not run.out.startswith(b"icanon\r\n"):
    sys.exit("FAIL: the child saw %r, not the terminal's canonical mode" % run.out)
PY

finish
