// The triangle walk shared by the classic rasterizers.
//
// The corners are sorted by y (stably); the long edge runs 0 -> 2, the short
// edge 0 -> 1 and then, restarted at corner 1, 1 -> 2. The rows y0 .. y2 - 1
// that lie in the caller's band [yStart, yEnd) are visited, top to bottom,
// and each gets one call of the rasterizer's span filler with the long
// edge's and the short edge's values at that row (the long edge's as the
// first one), whatever their left-right order.
//
// A rasterizer brings its own edge record: made from two corners by its own
// step rule, moved down one row by step() and k rows by advance(k). The
// fixed-point edges advance by the same wrapping sums as k single steps, so
// a band reaches its first row exactly where row-by-row stepping from the
// corner would; an edge whose sums are not associative (floats) advances by
// single steps. The long edge is carried in place from the upper part into
// the lower one, and an edge is made only when it has rows in the band.
#pragma once

#include <cstdint>

#include "render/raster_common.h"

// An edge of N fixed-point accumulators (x first) with their per-row steps,
// all wrapping 32-bit integers.
template <int N>
struct FixedPointEdge {
  int32_t value[N];
  int32_t step[N];

  void stepRow() {
    for (int i = 0; i < N; ++i) value[i] = wrapAdd(value[i], step[i]);
  }
  void advance(int32_t k) {
    for (int i = 0; i < N; ++i) value[i] = wrapStep(value[i], k, step[i]);
  }
};

// The corners in the order of sortCornersByY (a stable sort by y), found by
// ranks instead of exchanges: corner i goes to the place given by the
// corners above it and the earlier ones on its row. Each place is picked by
// comparing ranks (conditional moves) rather than stored at its rank's index,
// which would send every corner through memory and back.
template <typename Corner>
inline void cornersByY(const Corner& a, const Corner& b, const Corner& c, const Corner** sorted) {
  const int32_t ya = screenY(a.point), yb = screenY(b.point), yc = screenY(c.point);
  const int rankA = (yb < ya) + (yc < ya), rankB = (ya <= yb) + (yc < yb);
  for (int k = 0; k < 3; ++k) sorted[k] = rankA == k ? &a : rankB == k ? &b : &c;
}

// Rows [first, last) between the long edge l (now at row *lRow, left at row
// `last`) and the short edge s, which starts at row sRow.
template <typename Edge, typename Span>
inline void walkTriangleRows(Edge& l, int32_t* lRow, Edge s, int32_t sRow, int32_t first, int32_t last,
                             Span& span) {
  l.advance(first - *lRow);
  s.advance(first - sRow);
  for (int32_t y = first; y < last; ++y) {
    span(y, l, s);
    l.stepRow();
    s.stepRow();
  }
  *lRow = last;
}

// Walks triangle a b c over the band's rows: makeEdge(from, to) gives an
// edge record, span(y, longEdge, shortEdge) fills row y.
template <typename Corner, typename MakeEdge, typename Span>
inline void walkTriangle(const Corner& a, const Corner& b, const Corner& c, int32_t yStart, int32_t yEnd,
                         MakeEdge makeEdge, Span span) {
  const Corner* sorted[3];
  cornersByY(a, b, c, sorted);
  const Corner& c0 = *sorted[0];
  const Corner& c1 = *sorted[1];
  const Corner& c2 = *sorted[2];
  const int32_t y0 = screenY(c0.point), y1 = screenY(c1.point), y2 = screenY(c2.point);
  if (!triangleMeetsBand(y0, y2, yStart, yEnd)) return;
  // The band's rows of the upper part (short edge 0 -> 1) and of the lower
  // part (1 -> 2).
  int32_t upperFirst, upperLast, lowerFirst, lowerLast;
  clipRowsToBand(y0, y1, yStart, yEnd, &upperFirst, &upperLast);
  clipRowsToBand(y1, y2, yStart, yEnd, &lowerFirst, &lowerLast);
  auto longEdge = makeEdge(c0, c2);
  int32_t longRow = y0;
  if (upperFirst < upperLast) walkTriangleRows(longEdge, &longRow, makeEdge(c0, c1), y0, upperFirst, upperLast, span);
  if (lowerFirst < lowerLast) walkTriangleRows(longEdge, &longRow, makeEdge(c1, c2), y1, lowerFirst, lowerLast, span);
}
