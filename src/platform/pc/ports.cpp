/*
 * Backs port_in and port_out with one array; a uint16_t port cannot exceed its 65536 entries, so
 * neither checks bounds.
 */
#include "platform/pc/ports.h"

#include <array>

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
