// The patch tables are stored with the published 1-based control-point
// numbers; the tessellator and the overlays index with 0-based ones, made
// once into a table of this file.
#include "mesh/bezier_data.h"

namespace {
uint16_t zeroBasedPatchTable[bezierPatchTableSize];
bool patchTablesZeroBased = false;
}  // namespace

void convertBezierPatchTables() {
  if (patchTablesZeroBased) return;
  for (int32_t i = 0; i < bezierPatchTableSize; ++i) zeroBasedPatchTable[i] = (uint16_t)(publishedPatchTable[i] - 1);
  patchTablesZeroBased = true;
}

const uint16_t* bezierPatchTable() { return zeroBasedPatchTable; }
