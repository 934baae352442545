// The patch tables are stored with the published 1-based control-point
// numbers; the tessellator and the overlays index with 0-based ones.
#include "mesh/bezier_data.h"

namespace {
bool patchTablesZeroBased = false;
}

void convertBezierPatchTables() {
  if (patchTablesZeroBased) return;
  for (int32_t i = 0; i < bezierPatchTableSize; ++i) bezierPatchTable[i] = (uint16_t)(bezierPatchTable[i] - 1);
  patchTablesZeroBased = true;
}
