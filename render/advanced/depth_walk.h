// The walk of the depth-only passes (the pre-passes of modes 17 to 19 and 22
// and the counting and insertion passes of mode 20): corners sorted by y
// with their depths, the triangle dropped when all three x or all three y
// are negative, edge x in fixed point with 10 fraction bits and the depth
// stepped per row in floats, exactly as the lit walk steps them, so that
// these passes and the shading passes visit the same pixels. Rows y0 .. y2-1
// go to the span function span(y, xa, za, xb, zb), ends in either order;
// only rows 1 <= y and startRow <= y < stopRow are drawn (the rows above are
// stepped through, the rows below not walked), so that the frame thread can
// hand the pre-passes to workers by bands of rows with the same result.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/raster_common.h"

struct DepthCorner {
  ScreenPoint point;
  float depth;
};

struct DepthEdge {
  int32_t x, xStep;
  float depth, depthStep;
};

inline DepthEdge makeDepthEdge(const DepthCorner& from, const DepthCorner& to) {
  DepthEdge e{screenX(from.point) * 1024, 0, from.depth, 0.0f};
  const int32_t dy = screenY(to.point) - screenY(from.point);
  if (dy != 0) {
    e.xStep = ((screenX(to.point) - screenX(from.point)) * 1024) / dy;
    e.depthStep = (to.depth - from.depth) / (float)dy;
  }
  return e;
}

inline void sortDepthCorners(const ScreenPoint corners[3], __m128 depths, DepthCorner c[3]) {
  alignas(16) float z[4];
  _mm_store_ps(z, depths);
  for (int i = 0; i < 3; ++i) c[i] = DepthCorner{corners[i], z[i]};
  sortCornersByY(c[0], c[1], c[2]);
}

inline bool allNegative(const DepthCorner c[3]) {
  return (screenX(c[0].point) < 0 && screenX(c[1].point) < 0 && screenX(c[2].point) < 0) ||
         (screenY(c[0].point) < 0 && screenY(c[1].point) < 0 && screenY(c[2].point) < 0);
}

template <typename Span>
inline void walkSortedDepthTriangle(const DepthCorner c[3], int32_t startRow, int32_t stopRow, Span span) {
  const int32_t firstRow = startRow > 1 ? startRow : 1;
  const int32_t y1 = screenY(c[1].point), y2 = screenY(c[2].point);
  const int32_t stop = y2 < stopRow ? y2 : stopRow;
  DepthEdge l = makeDepthEdge(c[0], c[2]), s = makeDepthEdge(c[0], c[1]);
  int32_t y = screenY(c[0].point);
  for (const int32_t upperEnd = y1 < stop ? y1 : stop; y < upperEnd; ++y) {
    if (y >= firstRow) span(y, l.x >> 10, l.depth, s.x >> 10, s.depth);
    l.x += l.xStep, l.depth += l.depthStep;
    s.x += s.xStep, s.depth += s.depthStep;
  }
  if (y >= stop) return;
  s = makeDepthEdge(c[1], c[2]);
  for (; y < stop; ++y) {
    if (y >= firstRow) span(y, l.x >> 10, l.depth, s.x >> 10, s.depth);
    l.x += l.xStep, l.depth += l.depthStep;
    s.x += s.xStep, s.depth += s.depthStep;
  }
}

// The whole-viewport walk of the pre-passes and the counting pass, limited
// to the rows startRow .. stopRow - 1 (row 0 is never drawn).
template <typename Span>
inline void walkDepthTriangle(const ScreenPoint corners[3], __m128 depths, int32_t startRow, int32_t stopRow,
                              Span span) {
  DepthCorner c[3];
  sortDepthCorners(corners, depths, c);
  if (allNegative(c)) return;
  if (screenY(c[0].point) >= stopRow || screenY(c[2].point) <= startRow) return;
  walkSortedDepthTriangle(c, startRow, stopRow, span);
}

// Rows of band i of `bands` equal bands of the viewport's height rows.
inline int32_t bandRow(int32_t height, int i, int bands) { return (int32_t)((int64_t)height * i / bands); }
