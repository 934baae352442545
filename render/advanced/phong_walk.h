// The triangle walk shared by the per-pixel lit modes, and the span clipping
// every one of their span fillers starts with.
//
// A corner carries its ScreenPoint, its view normal (x, y, z, 0) and a second
// vector (depth, u, v, 0); the untextured walk carries u = v = 0. Corners are
// sorted by y; edge x positions are integers with 10 fraction bits
// (x * 1024), stepped by ((x_end - x_start) * 1024) / dy, truncated; the
// normal, depth and texture coordinates are floats stepped by
// (end - start) / dy, added once per row. Rows y0 .. y2 - 1 are visited, the
// upper part between the long edge 0-2 and edge 0-1, the lower part between
// the long edge and edge 1-2. Each row goes to a span filler with the two
// ends in either order.
//
// A worker owns a region (rows yStart <= y < yEnd, columns xStart <= x <
// xEnd); a triangle is walked in a region whenever its bounding box meets
// the region, so a large triangle with no corner inside still fills the part
// of the region it covers. The fillers clip every span to the region exactly.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstddef>

#include "render/raster_common.h"
#include "render/screen.h"

struct PhongCorner {
  ScreenPoint point;
  __m128 normal;  // x, y, z, 0
  __m128 values;  // depth, u, v, 0
};

// One end of a span: its column and the attribute values there.
struct PhongSpanEnd {
  int32_t x;
  __m128 normal;
  __m128 values;
};

// Fills row y between the two ends; `context` is the caller's (mode 22 passes
// the face index).
typedef void (*PhongSpanFiller)(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                                const void* context);

// True when the triangle's rows y0 .. y2 - 1 and columns xmin .. xmax - 1 meet
// the region.
inline bool triangleMeetsRegion(ScreenPoint a, ScreenPoint b, ScreenPoint c, const ScreenRegion& r) {
  const int32_t ya = screenY(a), yb = screenY(b), yc = screenY(c);
  const int32_t xa = screenX(a), xb = screenX(b), xc = screenX(c);
  const int32_t top = ya < yb ? (ya < yc ? ya : yc) : (yb < yc ? yb : yc);
  const int32_t bottom = ya > yb ? (ya > yc ? ya : yc) : (yb > yc ? yb : yc);
  const int32_t left = xa < xb ? (xa < xc ? xa : xc) : (xb < xc ? xb : xc);
  const int32_t right = xa > xb ? (xa > xc ? xa : xc) : (xb > xc ? xb : xc);
  return top < r.yEnd && bottom > r.yStart && left < r.xEnd && right > r.xStart;
}

struct PhongEdge {
  int32_t x, xStep;
  __m128 normal, normalStep, values, valuesStep;
};

inline PhongEdge makePhongEdge(const PhongCorner& from, const PhongCorner& to) {
  PhongEdge e;
  e.x = screenX(from.point) * 1024;
  e.normal = from.normal;
  e.values = from.values;
  const int32_t dy = screenY(to.point) - screenY(from.point);
  if (dy == 0) {
    e.xStep = 0;
    e.normalStep = e.valuesStep = _mm_setzero_ps();
  } else {
    e.xStep = ((screenX(to.point) - screenX(from.point)) * 1024) / dy;
    const __m128 d = _mm_set1_ps((float)dy);
    e.normalStep = _mm_div_ps(_mm_sub_ps(to.normal, from.normal), d);
    e.valuesStep = _mm_div_ps(_mm_sub_ps(to.values, from.values), d);
  }
  return e;
}

inline void stepPhongEdge(PhongEdge& e) {
  e.x += e.xStep;
  e.normal = _mm_add_ps(e.normal, e.normalStep);
  e.values = _mm_add_ps(e.values, e.valuesStep);
}

inline PhongSpanEnd phongSpanEnd(const PhongEdge& e) { return PhongSpanEnd{e.x >> 10, e.normal, e.values}; }

// The walk itself. Rows above the region are stepped without drawing (the
// accumulators must reach the region's rows by repeated addition); the walk
// stops at the region's last row.
inline void walkPhongTriangle(PhongCorner c0, PhongCorner c1, PhongCorner c2, const ScreenRegion& region,
                              PhongSpanFiller fill, const void* context) {
  sortCornersByY(c0, c1, c2);
  if (!triangleMeetsRegion(c0.point, c1.point, c2.point, region)) return;
  const int32_t y1 = screenY(c1.point), y2 = screenY(c2.point);
  const int32_t stop = y2 < region.yEnd ? y2 : region.yEnd;
  PhongEdge longEdge = makePhongEdge(c0, c2), shortEdge = makePhongEdge(c0, c1);
  int32_t y = screenY(c0.point);
  for (const int32_t upperEnd = y1 < stop ? y1 : stop; y < upperEnd; ++y) {
    if (y >= region.yStart) fill(y, phongSpanEnd(longEdge), phongSpanEnd(shortEdge), region, context);
    stepPhongEdge(longEdge);
    stepPhongEdge(shortEdge);
  }
  if (y >= stop) return;
  shortEdge = makePhongEdge(c1, c2);
  for (; y < stop; ++y) {
    if (y >= region.yStart) fill(y, phongSpanEnd(longEdge), phongSpanEnd(shortEdge), region, context);
    stepPhongEdge(longEdge);
    stepPhongEdge(shortEdge);
  }
}

// A span after clipping: columns x .. end - 1 of the row, the attributes at
// column x and their per-pixel steps.
struct PhongSpan {
  int32_t x, end;
  __m128 normal, values, normalStep, valuesStep;
};

// The clipping every filler starts with: rows outside the region and empty
// spans are skipped; the ends are ordered; steps are (end - start) / width; a
// span entering left of the region starts at xStart with each attribute
// advanced by step * (xStart - xa), so it keeps the values it has there; the
// right end is cut at xEnd.
inline bool clipPhongSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& r,
                          PhongSpan* s) {
  if (y < r.yStart || y >= r.yEnd) return false;
  if (a.x == b.x) return false;
  const PhongSpanEnd& left = a.x < b.x ? a : b;
  const PhongSpanEnd& right = a.x < b.x ? b : a;
  if (left.x >= r.xEnd || right.x <= r.xStart) return false;
  const __m128 width = _mm_set1_ps((float)(right.x - left.x));
  s->normalStep = _mm_div_ps(_mm_sub_ps(right.normal, left.normal), width);
  s->valuesStep = _mm_div_ps(_mm_sub_ps(right.values, left.values), width);
  s->x = left.x;
  s->normal = left.normal;
  s->values = left.values;
  if (s->x < r.xStart) {
    const __m128 k = _mm_set1_ps((float)(r.xStart - s->x));
    s->normal = _mm_add_ps(s->normal, _mm_mul_ps(s->normalStep, k));
    s->values = _mm_add_ps(s->values, _mm_mul_ps(s->valuesStep, k));
    s->x = r.xStart;
  }
  s->end = right.x >= r.xEnd ? r.xEnd : right.x;
  return true;
}

// Asks the cache for the lines of the next row's depth and picture cells
// under this span's columns (`depthCellBytes` bytes a depth cell, 4 a
// pixel): the walk's next span lies about there, and those rows are in
// memory (cleared by streaming stores, or written by the pre-pass long
// before), so the next span's first reads would otherwise wait on them one
// line at a time. A hint: no value changes. Always inlined, because GCC
// takes a function that only prefetches for one without effect and drops
// its calls.
[[gnu::always_inline]] inline void prefetchCells(const void* row, size_t cellBytes, int32_t x0, int32_t x1) {
  const char* line = static_cast<const char*>(row) + (size_t)x0 * cellBytes;
  const char* end = static_cast<const char*>(row) + (size_t)x1 * cellBytes;
  for (line -= (uintptr_t)line & 63; line < end; line += 64) _mm_prefetch(line, _MM_HINT_T0);
}

// Cells x0 .. x1 - 1 of the viewport row below `row` (row y), when that row
// comes before yEnd.
[[gnu::always_inline]] inline void prefetchRowBelow(int32_t y, int32_t yEnd, const void* row, size_t cellBytes,
                                                    int32_t x0, int32_t x1) {
  if (y + 1 >= yEnd) return;
  prefetchCells(static_cast<const char*>(row) + (size_t)screen.viewWidth * cellBytes, cellBytes, x0, x1);
}

[[gnu::always_inline]] inline void prefetchNextRow(int32_t y, const PhongSpan& s, const ScreenRegion& region,
                                                   const void* depthRow, size_t depthCellBytes,
                                                   const uint32_t* frameRow) {
  prefetchRowBelow(y, region.yEnd, depthRow, depthCellBytes, s.x, s.end);
  prefetchRowBelow(y, region.yEnd, frameRow, 4, s.x, s.end);
}

inline void stepPhongSpan(PhongSpan& s) {
  s.normal = _mm_add_ps(s.normal, s.normalStep);
  s.values = _mm_add_ps(s.values, s.valuesStep);
}
