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

timeout 60 python3 - "$wrun" "$tmp/child.wcx" <<'PY'
import fcntl, os, sys, termios

wrun, wcx = sys.argv[1], sys.argv[2]
master, slave = os.openpty()
pid = os.fork()
if pid == 0:
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in (0, 1, 2):
        os.dup2(slave, fd)
    os.close(master)
    os.execv(wrun, [wrun, wcx])

out = b""
def read_until(text):
    global out
    while text not in out:
        chunk = os.read(master, 1024)
        if not chunk:
            sys.exit("FAIL: output ended before %r; got %r" % (text, out))
        out += chunk

read_until(b"ready\r\n")
os.write(master, b"x")  # no Enter: raw mode again after the child
read_until(b'"x"\r\n')
os.waitpid(pid, 0)
if not out.startswith(b"icanon\r\n"):
    sys.exit("FAIL: the child saw %r, not the terminal's canonical mode" % out)
PY
