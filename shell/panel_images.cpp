// The shell's own fixed images: the panel, its scroll strip, the progress
// line, the statistics block and the placement editor's canvas.
#include "shell/panel_images.h"

alignas(16) uint32_t panelBuffer[400 * 450];
alignas(16) uint32_t scrollStrip[20 * 250];
alignas(16) uint32_t statusBuffer[500 * 30];
alignas(16) uint32_t statsBuffer[400 * 140];
alignas(16) uint32_t placementCanvas[400 * 400];
