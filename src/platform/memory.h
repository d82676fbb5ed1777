// The reserved address range that holds the memory image, and its program
// break. Nothing else in the system maps or commits memory.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

// Reserves the range and commits the static data area. Returns false when
// the host refuses the reservation.
bool image_reserve();

// Moves the image on the host, before the program is loaded, so that image
// address a lies residue bytes past a page boundary of host memory. No image
// address changes: only where the host keeps the image, so that the stack
// slots of a program keep one cache-line alignment and one distance, modulo
// the page, to its code, whatever the size of the code (a slot straddling a
// line, or a stack slot and a code address equal modulo the page, made hot
// loops up to 3x slower). Only the committed bytes move; call it before any
// host pointer into the image is handed out. False if the host refuses the
// memory.
constexpr unsigned HOST_PLACEMENT = 4096;
bool image_place(addr_t a, unsigned residue);

// Highest address the break may reach (exclusive). Start-up lowers it from
// WRUN_MAX_IMAGE; a limit past the largest image is the largest.
uint64_t image_limit();
void set_image_limit(uint64_t limit);

// The program break: the top of the used part of the image.
addr_t program_break();
// Moves the break up to new_break (committing memory); false if that would
// pass the image limit or the host refuses. The break never moves down.
bool set_program_break(uint64_t new_break);
