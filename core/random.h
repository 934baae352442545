// The system's only pseudo-random generator (random lights, shadows and
// bump heights draw from one sequence, so the order of the draws matters).
#pragma once

#include <cstdint>

// The generator's state; start 0xF2A6. Written by nextRandom, and set to a
// fixed value by the drawings that need a sequence of their own (the chunk
// markers seed it per chunk, the fur map from 0x83A4) and by whoever resets
// the whole program state.
extern uint16_t randomSeed;

// The next value of the sequence scaled into lo .. hi (hi excluded, 16-bit
// wrap-around arithmetic).
int16_t nextRandom(int16_t lo, int16_t hi);
