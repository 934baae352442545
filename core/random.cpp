// The system's only pseudo-random generator: a 16-bit add-and-rotate step.
#include "core/random.h"

uint16_t randomSeed = 0xF2A6;

int16_t nextRandom(int16_t lo, int16_t hi) {
  uint16_t s = (uint16_t)(randomSeed + 0x9248);
  s = (uint16_t)((s >> 3) | (s << 13));
  randomSeed = s;
  uint16_t d = (uint16_t)(hi - lo);
  uint16_t offset = (uint16_t)(((uint32_t)d * (uint32_t)s) >> 16);
  return (int16_t)(uint16_t)(lo + offset);
}
