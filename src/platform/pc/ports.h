// The PC's I/O ports, simulated as 65536 bytes: a write stores its byte, a
// read gives the last byte written to that port, and 0xFF (a floating bus)
// for a port never written. No device is behind any port.
#pragma once
#include <cstdint>

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
