// Decimal formatting of counts.
#pragma once

#include <cstdint>

// Decimal digits of value, most significant first, then a NUL (at most 11 bytes).
void formatDecimal(uint32_t value, char* destination);
