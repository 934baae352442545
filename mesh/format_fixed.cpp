// Fixed-point text of a float32 for the ASC writer, digit by digit from the
// exact value, every digit truncated.
//
// The integer part of a float is exact as a float (truncation) and fits 128
// bits (floats stay below 2^128). The fraction, (double)|v| - integer part,
// is exact in double; multiplying it by 10 six times widens its significant
// bits from at most 24 to at most 48, so every step, and every digit taken
// from it, stays exact in double.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mesh/mesh_writers.h"

namespace {

constexpr int fractionDigits = 6;

char* writeUnsigned128(unsigned __int128 value, char* destination) {
  char digits[40];
  int n = 0;
  do {
    digits[n++] = (char)('0' + (int)(value % 10));
    value /= 10;
  } while (value != 0);
  while (n > 0) *destination++ = digits[--n];
  return destination;
}

}  // namespace

char* formatFixed(float value, char* destination) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits >> 31) destination[-1] = '-';
  float magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) magnitude = 0.0f;

  float integerPart = std::trunc(magnitude);
  destination = writeUnsigned128((unsigned __int128)integerPart, destination);
  *destination++ = '.';
  double fraction = (double)magnitude - (double)integerPart;
  for (int k = 0; k < fractionDigits; ++k) {
    fraction *= 10.0;
    int digit = (int)fraction;
    fraction -= digit;
    *destination++ = (char)('0' + digit);
    if (fraction == 0.0) break;
  }
  return destination;
}
