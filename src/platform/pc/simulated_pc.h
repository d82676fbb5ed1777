// The simulated PC of the extension build: real-mode memory in the first
// 1 MiB of the image (real_memory.h), the console keyboard (console.h),
// software interrupts (interrupts.h) and I/O ports (ports.h).
#pragma once

// Prepares the PC's memory; called once at start-up, after the image is
// reserved.
void simulated_pc_init();
