// Row clears of the picture and the depth buffers. A fixed or single-float
// depth format has one cell per pixel; weighted transparency's has four, so
// its rows are four times as long.
#include "render/clear_view.h"

#include "core/fill_words.h"
#include "render/screen.h"

namespace {

void fillRows(uint32_t* buffer, size_t cellsPerRow, int32_t firstRow, int32_t lastRow, uint32_t value,
              ClearStores stores) {
  uint32_t* start = buffer + (size_t)firstRow * cellsPerRow;
  const size_t count = (size_t)(lastRow - firstRow) * cellsPerRow;
  if (stores == ClearStores::cached)
    fillWordsCached(start, count, value);
  else
    fillWords(start, count, value);
}

}  // namespace

void clearViewRows(const RenderModeTraits& traits, bool picture, int32_t firstRow, int32_t lastRow, ClearStores stores) {
  if (lastRow <= firstRow) return;
  const size_t width = screen.viewWidth;
  if (picture) fillRows(screen.frameBuffer, width, firstRow, lastRow, traits.clearColour, stores);
  switch (traits.depth) {
    case DepthFormat::fixed: fillRows(screen.depthBuffer, width, firstRow, lastRow, farDepthFixed, stores); break;
    case DepthFormat::float1: fillRows(screen.depthBuffer, width, firstRow, lastRow, farDepthFloatBits, stores); break;
    case DepthFormat::float4: fillRows(screen.depthBuffer, 4 * width, firstRow, lastRow, farDepthFloatBits, stores); break;
    case DepthFormat::float1Aux:
      fillRows(screen.depthBuffer, width, firstRow, lastRow, farDepthFloatBits, stores);
      fillRows(screen.auxDepthBuffer, width, firstRow, lastRow, farDepthFloatBits, stores);
      break;
  }
}
