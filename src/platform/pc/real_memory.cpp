// The simulated PC's real-mode memory and I/O ports, and its start-up.
#include <array>
#include <cstring>

#include "platform/memory.h"
#include "platform/pc/simulated_pc.h"

// ---- The simulated PC's real-mode memory: the first 1 MiB of the image. A
// linear address (segment * 16 + offset) is the image address itself, so a
// string can alias PC memory and a Poke is a plain copy.

namespace {
// Every vector points at its own IRET in the ROM, at F000:F000 + number.
constexpr uint16_t IRET_TABLE_OFFSET = 0xF000;
constexpr uint8_t IRET = 0xCF;

void put_half(addr_t a, uint16_t v) { write_half(a, v); }
void put_byte(addr_t a, uint8_t v) { *at(a) = v; }

void fill_vectors() {
  for (int n = 0; n < 256; ++n) {
    put_half(INTERRUPT_VECTORS + 4 * n, static_cast<uint16_t>(IRET_TABLE_OFFSET + n));
    put_half(INTERRUPT_VECTORS + 4 * n + 2, BIOS_ROM_SEGMENT);
    put_byte(linear_address(BIOS_ROM_SEGMENT, static_cast<uint16_t>(IRET_TABLE_OFFSET + n)), IRET);
  }
}

// What a BIOS leaves there on a colour PC with 640 KiB, two serial ports
// and one printer port.
void fill_bios_data() {
  put_half(0x400, 0x3F8);   // COM1
  put_half(0x402, 0x2F8);   // COM2
  put_half(0x408, 0x378);   // LPT1
  put_half(0x410, 0x4421);  // equipment: floppy, 80x25 colour, 2 serial, 1 printer
  put_half(0x413, 640);     // conventional memory in KiB
  put_half(0x41A, 0x1E);    // keyboard buffer head and tail: empty
  put_half(0x41C, 0x1E);
  put_byte(0x449, 3);       // video mode 3: 80x25 colour text
  put_half(0x44A, 80);      // columns
  put_half(0x44C, 0x1000);  // bytes per page
  put_half(0x460, 0x0607);  // cursor shape
  put_half(0x463, 0x3D4);   // CRT controller port
  write_word(BIOS_TICK_COUNT, static_cast<word_t>(timer_ticks_since_midnight()));
  put_half(0x480, 0x1E);  // keyboard buffer start and end
  put_half(0x482, 0x3E);
  put_byte(0x484, 24);  // rows - 1
  put_byte(0x485, 16);  // character height
}

void fill_rom() {
  const addr_t reset = linear_address(0xFFFF, 0);
  const uint8_t jump_to_start[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};  // JMP F000:E05B
  std::memcpy(at(reset), jump_to_start, sizeof jump_to_start);
  std::memcpy(at(linear_address(0xF000, 0xFFF5)), "01/16/88", 8);
  put_byte(linear_address(0xF000, 0xFFFE), 0xFC);  // machine model byte: AT class
}

void fill_video() {
  for (addr_t a = TEXT_VIDEO_MEMORY; a < TEXT_VIDEO_MEMORY + TEXT_VIDEO_BYTES; a += 2) {
    put_byte(a, ' ');
    put_byte(a + 1, 0x07);
  }
}
}  // namespace

void real_memory_init() {
  fill_vectors();
  fill_bios_data();
  fill_rom();
  fill_video();
}

bool image_range_mapped(uint64_t a, uint64_t n) { return a + n <= program_break(); }

uint32_t timer_ticks_since_midnight() {
  const PcClock c = pc_clock_now();
  const uint64_t centiseconds = ((c.hour * 60ull + c.minute) * 60 + c.second) * 100 + c.hundredths;
  // 1573040 ticks a day (about 18.2065 a second).
  return static_cast<uint32_t>(centiseconds * 1573040 / 8640000);
}

// ---- The PC's I/O ports, simulated as 65536 bytes: a write stores its byte, a
// read gives the last byte written to that port, and 0xFF (a floating bus)
// for a port never written. No device is behind any port.

namespace {
constexpr uint8_t NEVER_WRITTEN = 0xFF;

std::array<uint8_t, 0x10000> make_ports() {
  std::array<uint8_t, 0x10000> p;
  p.fill(NEVER_WRITTEN);
  return p;
}
std::array<uint8_t, 0x10000> port_bytes = make_ports();
}  // namespace

uint8_t port_in(uint16_t port) { return port_bytes[port]; }
void port_out(uint16_t port, uint8_t value) { port_bytes[port] = value; }

// ---- Start-up of the simulated PC.

void simulated_pc_init() { real_memory_init(); }
