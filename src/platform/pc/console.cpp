#include "platform/pc/simulated_pc.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/streams.h"

namespace {
int pushback = -1;  // the waiting character, or -1
bool mode_checked = false;
bool raw_mode = false;
termios saved_mode{};

void restore_mode() {
  if (!raw_mode) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_mode = false;
}

// The raw mode set up by enter_raw_mode, to put back after a child program.
termios raw_settings{};
bool left_for_child = false;

void restore_and_resignal(int sig) {
  restore_mode();  // tcsetattr is async-signal-safe
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void catch_terminating_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // leave others' choices
    struct sigaction act {};
    act.sa_handler = restore_and_resignal;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
}

void enter_raw_mode() {
  if (mode_checked) return;
  mode_checked = true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  termios raw = saved_mode;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_iflag &= ~ICRNL;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  raw_settings = raw;
  raw_mode = true;
  std::atexit(restore_mode);
  catch_terminating_signals();
}

// One byte of input, or -1 at its end (or on a read error).
int read_byte() {
  uint8_t c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool input_ready() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r;
  do r = poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

void flush_output() {
  if (FILE* out = stream_get(STDOUT_STREAM)) std::fflush(out);
}
}  // namespace

bool console_read(bool echo, uint8_t* c) {
  int ch = pushback;
  pushback = -1;
  if (ch < 0) {
    enter_raw_mode();
    flush_output();  // a prompt written before the wait must be seen
    ch = read_byte();
    if (ch < 0) return false;
  }
  if (echo) {
    if (FILE* out = stream_get(STDOUT_STREAM)) {
      std::fputc(ch, out);
      std::fflush(out);
    }
  }
  *c = static_cast<uint8_t>(ch);
  return true;
}

bool console_peek(uint8_t* c) {
  if (pushback < 0) {
    enter_raw_mode();
    if (!input_ready()) return false;
    pushback = read_byte();  // ready at the end of a file: nothing waits after all
    if (pushback < 0) return false;
  }
  if (c) *c = static_cast<uint8_t>(pushback);
  return true;
}

void console_leave_raw_mode() {
  left_for_child = raw_mode;
  restore_mode();
}

void console_resume_raw_mode() {
  if (!left_for_child) return;
  left_for_child = false;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings) == 0) raw_mode = true;
}
