// The overlays of the frame (drawOverlays is declared with the frame stages).
#pragma once

// The target-area rectangle spanned by targetCornerA and targetCornerB, its
// two corner handles, and their bits in areaHandleMask (cleared first): bit
// 2 (p mod 4) + 2 for corner A and 2 (p mod 4) + 1 for corner B of the
// little-endian word at byte p / 4, for every handle pixel p = y W + x.
void drawTargetArea();
