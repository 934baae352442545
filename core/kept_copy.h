// Copies kept beside what a derived table was made from, so that the table
// follows every change of its source whoever makes it.
#pragma once

#include <cstddef>
#include <cstring>

// Makes COPY equal to SOURCE (BYTES bytes). True when they differed, that
// is when a table made from COPY must be made again.
inline bool refreshCopy(void* copy, const void* source, size_t bytes) {
  if (std::memcmp(copy, source, bytes) == 0) return false;
  std::memcpy(copy, source, bytes);
  return true;
}
