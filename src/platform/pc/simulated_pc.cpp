/*
 * Starts the simulated PC by passing straight on to real_memory_init.
 */
#include "platform/pc/simulated_pc.h"

#include "platform/pc/real_memory.h"

void simulated_pc_init() { real_memory_init(); }
