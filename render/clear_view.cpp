// Row clears of the picture and the depth buffers. A fixed or single-float
// depth format has one cell per pixel; weighted transparency's has four, so
// its rows are four times as long.
#include "render/clear_view.h"

#include "core/fill_words.h"
#include "render/screen.h"

namespace {

void fill(uint32_t* start, size_t count, uint32_t value, ClearStores stores) {
  if (stores == ClearStores::cached)
    fillWordsCached(start, count, value);
  else
    fillWords(start, count, value);
}

// Pixels at .. at + count - 1 (in row order) of the picture and the depth
// buffers.
void clearPixels(const RenderModeTraits& traits, bool picture, size_t at, size_t count, ClearStores stores) {
  if (picture) fill(screen.frameBuffer + at, count, traits.clearColour, stores);
  switch (traits.depth) {
    case DepthFormat::fixed: fill(screen.depthBuffer + at, count, farDepthFixed, stores); break;
    case DepthFormat::float1: fill(screen.depthBuffer + at, count, farDepthFloatBits, stores); break;
    case DepthFormat::float4: fill(screen.depthBuffer + 4 * at, 4 * count, farDepthFloatBits, stores); break;
    case DepthFormat::float1Aux:
      fill(screen.depthBuffer + at, count, farDepthFloatBits, stores);
      fill(screen.auxDepthBuffer + at, count, farDepthFloatBits, stores);
      break;
  }
}

}  // namespace

void clearViewRows(const RenderModeTraits& traits, bool picture, int32_t firstRow, int32_t lastRow, ClearStores stores) {
  if (lastRow <= firstRow) return;
  const size_t width = screen.viewWidth;
  clearPixels(traits, picture, (size_t)firstRow * width, (size_t)(lastRow - firstRow) * width, stores);
}

void clearViewBlock(const RenderModeTraits& traits, bool picture, int32_t firstRow, int32_t lastRow, int32_t firstColumn,
                    int32_t lastColumn, ClearStores stores) {
  if (lastRow <= firstRow || lastColumn <= firstColumn) return;
  const size_t width = screen.viewWidth;
  for (int32_t y = firstRow; y < lastRow; ++y)
    clearPixels(traits, picture, (size_t)y * width + (size_t)firstColumn, (size_t)(lastColumn - firstColumn), stores);
}
