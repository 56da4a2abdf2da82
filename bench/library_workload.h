#pragma once
// The library workload shared by our program and libharu's (bench_library.sh): 1000 A4
// pages, each with 40 text lines "Line n of page p" in Helvetica 10 pt, 100 stroked line
// segments, 10 filled rectangles in colours drawn from a linear congruential generator and
// one 800 x 600 JPEG shown at (50, 50), 400 x 300 points. Coordinates are PDF points from
// the bottom-left corner; both programs make the same draws in the same order.

#include <stdint.h>

enum { WorkloadPages = 1000, WorkloadLines = 40, WorkloadSegments = 100, WorkloadRects = 10 };

/* The generator of the rectangle colours: Numerical Recipes' constants, one stream
 * through the whole document. */
static inline double WorkloadNextColour(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return (double)(*state >> 8) / 16777216.0;
}

static inline double WorkloadTextX(void) {
    return 50;
}
static inline double WorkloadTextY(int line) {
    return 800 - line * 12.5;
}
static inline void WorkloadSegment(int i, double* x1, double* y1, double* x2, double* y2) {
    *x1 = 300 + (i % 10) * 25.3;
    *y1 = 420 + (i / 10) * 38.1;
    *x2 = *x1 + 20.7;
    *y2 = *y1 + 30.2;
}
static inline void WorkloadRect(int i, double* x, double* y, double* w, double* h) {
    *x = 470 + (i % 2) * 55.5;
    *y = 60 + (i / 2) * 55.25;
    *w = 50.5;
    *h = 50.125;
}
