// Decimal formatting of counts (status texts, statistics, ASC files).
#include "core/format_decimal.h"

void formatDecimal(uint32_t value, char* destination) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) destination[i] = digits[n - 1 - i];
  destination[n] = 0;
}
