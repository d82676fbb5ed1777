# A program run by system() after the console has put the terminal in raw
# mode finds the terminal's own mode; the console's raw mode is back after.
# usage: terminal_system.sh WCAS WRUN WRUN_PLAIN (the translator lies beside WCAS)
set -u
wrenc=$(dirname "$1")/wrenc wrun=$2
if ! command -v python3 >/dev/null; then
  echo "python3 is needed to drive a pseudo-terminal; not run"
  exit 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wrun-terminal.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/child.wrn" <<'WREN'
procedure main()
   kbhit()
   system("stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon")
   write("ready")
   write(image(getch()))
end
WREN
"$wrenc" -o "$tmp/child.wcx" "$tmp/child.wrn" || exit 1

timeout 60 python3 - "$wrun" "$tmp/child.wcx" "$(dirname "$0")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from pty_session import Session

run = Session(sys.argv[1], sys.argv[2])
run.read_until(b"ready\r\n")
run.type(b"x")  # no Enter: raw mode again after the child
run.read_until(b'"x"\r\n')
run.wait()
if not run.out.startswith(b"icanon\r\n"):
    sys.exit("FAIL: the child saw %r, not the terminal's canonical mode" % run.out)
PY
