#pragma once

#include <cstddef>
#include <cstdint>

// The colour box's arithmetic under arbitrary input: live limits (a step of
// 0, a maximum below the minimum, the int's ends), edges, image areas with
// NaN, infinite and huge coordinates, shapes, scan directions and steering
// angles, then a run of snaps, steps, moves, resizes and angle changes. Aborts
// on a result outside the limits; the sanitizers catch the rest.
void fuzzDopplerBox(const uint8_t *data, size_t size);
