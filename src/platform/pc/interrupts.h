// Software interrupts of the simulated PC: a few DOS and BIOS services,
// called with a register set and returning it changed as the service does.
#pragma once
#include <cstdint>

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
