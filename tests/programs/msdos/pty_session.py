# Runs wrun on a pseudo-terminal for the console tests: the program's
# terminal is the slave side; the test types and reads on the master side.
import fcntl, os, sys, termios


class Session:
    def __init__(self, wrun, wcx):
        self.master, self.slave = os.openpty()
        self.mode_before = termios.tcgetattr(self.slave)
        self.out = b""
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            os.close(self.master)
            os.execv(wrun, [wrun, wcx])

    def read_until(self, text):
        while text not in self.out:
            chunk = os.read(self.master, 1024)
            if not chunk:
                sys.exit("FAIL: output ended before %r; got %r" % (text, self.out))
            self.out += chunk

    def type(self, keys):
        os.write(self.master, keys)

    def wait(self):
        return os.waitpid(self.pid, 0)[1]

    def mode(self):
        return termios.tcgetattr(self.slave)
