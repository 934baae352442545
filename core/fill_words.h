// Fills memory with one repeated 32-bit value (buffer clears of every layer).
#pragma once

#include <cstddef>
#include <cstdint>

// `count` 32-bit words from `destination` (any alignment) set to `value`.
void fillWords(void* destination, size_t count, uint32_t value);
