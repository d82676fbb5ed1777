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
timeout 60 python3 - "$wrun" "$tmp/keys.wcx" <<'PY'
import fcntl, os, signal, sys, termios

wrun, wcx = sys.argv[1], sys.argv[2]
master, slave = os.openpty()
mode_before = termios.tcgetattr(slave)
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
os.write(master, b"a")
read_until(b'"a"\r\n')
os.write(master, b"\r")
read_until(b'"\\r"\r\nready\r\n')
os.write(master, b"\x03")
_, status = os.waitpid(pid, 0)
mode_after = termios.tcgetattr(slave)
fail = []
want = b'ready\r\n"a"\r\n"\\r"\r\nready\r\n'
if out != want:
    fail.append("output %r, expected %r" % (out, want))
if not (os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT):
    fail.append("status %r: not ended by SIGINT" % status)
if mode_after != mode_before:
    fail.append("terminal mode not restored: %r, before %r" % (mode_after, mode_before))
if fail:
    sys.exit("FAIL: " + "; ".join(fail))
PY
