// The simulated PC of the extension build: real-mode memory in the first
// 1 MiB of the image, its clock, the console keyboard, software interrupts
// and I/O ports.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

// Prepares the PC's memory; called once at start-up, after the image is
// reserved.
void simulated_pc_init();

// ---- The simulated PC's real-mode memory: the first 1 MiB of the image. A
// linear address (segment * 16 + offset) is the image address itself, so a
// string can alias PC memory and a Poke is a plain copy.

constexpr addr_t INTERRUPT_VECTORS = 0x0;  // 256 far pointers (offset, segment)
constexpr addr_t BIOS_DATA_AREA = 0x400;
constexpr addr_t BIOS_TICK_COUNT = 0x46C;  // double word: timer ticks since midnight
constexpr addr_t TEXT_VIDEO_MEMORY = 0xB8000;
constexpr uint32_t TEXT_VIDEO_BYTES = 0x8000;
constexpr uint16_t BIOS_ROM_SEGMENT = 0xF000;

constexpr addr_t linear_address(uint16_t segment, uint16_t offset) {
  return static_cast<addr_t>(segment) * 16 + offset;
}

// Fills the interrupt vectors, the BIOS data area, a little ROM and the text
// video memory (80 x 25, blank, light grey on black).
void real_memory_init();

// True when bytes [a, a + n) lie in the used part of the image, so that
// reading or writing them cannot fault.
bool image_range_mapped(uint64_t a, uint64_t n);

// Ticks of the 18.2 Hz PC timer since local midnight.
uint32_t timer_ticks_since_midnight();

// ---- Local date and time to the hundredth of a second, as the PC's clock
// services report them.

struct PcClock {
  int year;     // e.g. 1988
  int month;    // 1-12
  int day;      // 1-31
  int weekday;  // 0-6 from Sunday
  int hour, minute, second, hundredths;
};
PcClock pc_clock_now();

// ---- The PC console keyboard, read from the process's standard input.
//
// When standard input is a terminal it is switched, at the first console
// read, to raw mode: no line editing, no echo, Enter read as carriage
// return, Ctrl-C still interrupting. The mode is restored at exit and when
// a terminating signal arrives. Otherwise the input's bytes are read as
// they are. The console reads the descriptor directly, beside &input's
// buffer, as a PC's console calls do beside the C library's.

// Reads one character without waiting for a line; with echo, writes it to
// standard output. Takes the pushed-back character first. False at the end
// of the input.
bool console_read(bool echo, uint8_t* c);

// Around another program run in the foreground (the system built-in): the
// terminal's own mode while it runs, the console's raw mode again after.
void console_leave_raw_mode();
void console_resume_raw_mode();

// True when a character is waiting; *c (when not null) gets it. The
// character stays waiting: it is held as the console's pushback.
bool console_peek(uint8_t* c);

// ---- Software interrupts of the simulated PC: a few DOS and BIOS services,
// called with a register set and returning it changed as the service does.

struct CpuRegisters {
  uint16_t ax, bx, cx, dx, si, di, es, ds;
  uint16_t flags;  // set by software_interrupt
};

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;
constexpr uint16_t FLAG_INTERRUPT = 0x0200;
constexpr uint16_t FLAGS_AFTER_INTERRUPT = 0x0002 | FLAG_INTERRUPT;  // bit 1 always reads 1

// The DOS version the simulation reports (function 30h): 3.30.
constexpr uint8_t DOS_MAJOR_VERSION = 3;
constexpr uint8_t DOS_MINOR_VERSION = 30;

// Runs interrupt number on r. A service the simulation does not provide
// leaves the registers as they were and sets the carry flag.
void software_interrupt(uint8_t number, CpuRegisters& r);

inline uint8_t high_byte(uint16_t x) { return static_cast<uint8_t>(x >> 8); }
inline uint8_t low_byte(uint16_t x) { return static_cast<uint8_t>(x); }
inline uint16_t make_word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// ---- The PC's I/O ports, simulated as 65536 bytes: a write stores its byte, a
// read gives the last byte written to that port, and 0xFF (a floating bus)
// for a port never written. No device is behind any port.

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
