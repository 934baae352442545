// The progress line above the viewport: long operations announce themselves
// before they start, and clear the line when they end.
#pragma once

#include <cstdint>

// Draws TEXT into the progress line and shows it at once.
void showStatus(const char* text);
// Clears the progress line and shows it.
void clearStatus();
// After loading a mesh: says how many of the vertices just read were set
// aside for coordinates that are not finite ("3 vertices with non-finite
// coordinates set aside"); nothing when there are none.
void reportSetAsideVertices(int32_t count);
