// The simulated PC's software interrupts and the clock they report.
#include <cstdio>
#include <ctime>

#include "platform/pc/simulated_pc.h"
#include "platform/streams.h"

// ---- The services: INT 10h teletype output; INT 16h keyboard; INT 1Ah timer
// ticks; INT 21h console input and output, date, time and version.

namespace {
// End of input reads as Ctrl-Z, the end-of-file character, since a
// service cannot fail.
constexpr uint8_t END_OF_INPUT = 0x1A;

void set_al(CpuRegisters& r, uint8_t v) { r.ax = make_word(high_byte(r.ax), v); }

void put_char(uint8_t c) {
  if (FILE* out = stream_get(STDOUT_STREAM)) std::fputc(c, out);
}

uint8_t read_key(bool echo) {
  uint8_t c;
  return console_read(echo, &c) ? c : END_OF_INPUT;
}

// Each returns false for a function it does not provide.
bool video(CpuRegisters& r) {
  if (high_byte(r.ax) != 0x0E) return false;  // teletype output of AL
  put_char(low_byte(r.ax));
  return true;
}

bool keyboard(CpuRegisters& r) {
  uint8_t c;
  switch (high_byte(r.ax)) {
    case 0x00:
    case 0x10:  // wait for a key: AL character, AH scan code (none known)
      r.ax = read_key(false);
      return true;
    case 0x01:
    case 0x11:  // key waiting? ZF clear and AX the key, which stays
      if (console_peek(&c)) {
        r.ax = c;
        r.flags &= ~FLAG_ZERO;
      } else {
        r.flags |= FLAG_ZERO;
      }
      return true;
    default: return false;
  }
}

bool timer(CpuRegisters& r) {
  if (high_byte(r.ax) != 0x00) return false;  // ticks since midnight in CX:DX
  const uint32_t ticks = timer_ticks_since_midnight();
  write_word(BIOS_TICK_COUNT, static_cast<word_t>(ticks));
  r.cx = static_cast<uint16_t>(ticks >> 16);
  r.dx = static_cast<uint16_t>(ticks);
  set_al(r, 0);  // midnight not passed
  return true;
}

void display_string(CpuRegisters& r) {
  // Offsets wrap inside the segment, as in real mode.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = *at(linear_address(r.ds, static_cast<uint16_t>(r.dx + i)));
    if (c == '$') break;
    put_char(c);
  }
  set_al(r, '$');
}

bool dos(CpuRegisters& r) {
  PcClock now;
  uint8_t c;
  switch (high_byte(r.ax)) {
    case 0x01: set_al(r, read_key(true)); return true;
    case 0x02:
      put_char(low_byte(r.dx));
      set_al(r, low_byte(r.dx));
      return true;
    case 0x08: set_al(r, read_key(false)); return true;
    case 0x09: display_string(r); return true;
    case 0x0B: set_al(r, console_peek(&c) ? 0xFF : 0x00); return true;
    case 0x2A:
      now = pc_clock_now();
      r.cx = static_cast<uint16_t>(now.year);
      r.dx = make_word(static_cast<uint8_t>(now.month), static_cast<uint8_t>(now.day));
      set_al(r, static_cast<uint8_t>(now.weekday));
      return true;
    case 0x2C:
      now = pc_clock_now();
      r.cx = make_word(static_cast<uint8_t>(now.hour), static_cast<uint8_t>(now.minute));
      r.dx = make_word(static_cast<uint8_t>(now.second), static_cast<uint8_t>(now.hundredths));
      return true;
    case 0x30:
      r.ax = make_word(DOS_MINOR_VERSION, DOS_MAJOR_VERSION);
      r.bx = 0;
      r.cx = 0;
      return true;
    default: return false;
  }
}

using Service = bool (*)(CpuRegisters&);

Service service_of(uint8_t number) {
  switch (number) {
    case 0x10: return video;
    case 0x16: return keyboard;
    case 0x1A: return timer;
    case 0x21: return dos;
    default: return nullptr;
  }
}
}  // namespace

void software_interrupt(uint8_t number, CpuRegisters& r) {
  const CpuRegisters before = r;
  r.flags = FLAGS_AFTER_INTERRUPT;
  Service s = service_of(number);
  if (!s || !s(r)) {
    r = before;
    r.flags = FLAGS_AFTER_INTERRUPT | FLAG_CARRY;
  }
}

// ---- Local date and time to the hundredth of a second, as the PC's clock
// services report them.

PcClock pc_clock_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm t{};
  localtime_r(&now.tv_sec, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday,
          t.tm_hour,        t.tm_min,     t.tm_sec,  static_cast<int>(now.tv_nsec / 10000000)};
}
