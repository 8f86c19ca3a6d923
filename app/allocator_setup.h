#pragma once
// The C library's heap, set once at start-up for a program that draws frame
// after frame: Mesa and the toolkit take and free the same large blocks on
// every frame, and with glibc's defaults the heap's top is given back to the
// system and taken again each time (brk, mmap and munmap, and the page faults
// of touching fresh pages), which cost a fifth of a solid torus frame.
//
// glibc only; elsewhere nothing is done. PLASTICARIUM_MALLOC_DEFAULTS set (to
// anything) leaves glibc's own settings, for a benchmark's comparison.

void setUpAllocator();
