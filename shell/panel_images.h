// The shell's own fixed images (32-bit pixels 0x00RRGGBB).
#pragma once

#include <cstdint>

alignas(16) extern uint32_t panelBuffer[400 * 450];
alignas(16) extern uint32_t scrollStrip[20 * 250];
alignas(16) extern uint32_t statusBuffer[500 * 30];
alignas(16) extern uint32_t statsBuffer[400 * 140];
alignas(16) extern uint32_t placementCanvas[400 * 400];
