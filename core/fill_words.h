// Fills memory with one repeated 32-bit value (buffer clears of every layer).
#pragma once

#include <cstddef>
#include <cstdint>

// `count` 32-bit words from `destination` (any alignment) set to `value`.
void fillWords(void* destination, size_t count, uint32_t value);
// The same by ordinary stores whatever the size, which leave the lines in the
// cache (for a region that is drawn right after it is cleared); a 64-byte
// line that holds the value already is only read.
void fillWordsCached(void* destination, size_t count, uint32_t value);
