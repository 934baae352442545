// The check the span-filler tests share: random spans on random rows of the
// viewport, drawn by a grouped span filler and by its one-pixel reference
// version, must leave the same pixels and depths.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "render/screen.h"

// For each trial, row y = 1 + trial % (H - 2) of the frame buffer and of
// depthBuffer gets random pixels and depths from drawDepth(); then the span's
// ends are drawn at every alignment (xa within 40 pixels of the viewport, xb
// -4 .. +36 from it, or for one trial in three anywhere xa may be), and
// span(y, xa, xb, row, depths) draws its reference version into copies of the
// row and the filler into the buffers. The row must then hold exactly the
// reference version's pixels and depths, and the neighbouring pixels of the
// rows above and below stay as they were.
template <class Depth, class DrawDepth, class Span>
void expectSpansMatchReference(std::mt19937& random, int trials, Depth* depthBuffer, DrawDepth drawDepth, Span span) {
  const int w = screen.viewWidth, h = screen.viewHeight;
  std::uniform_int_distribution<int> xs(-40, w + 40), lengths(0, 40);
  std::vector<uint32_t> referenceRow(w);
  std::vector<Depth> referenceDepth(w);
  for (int trial = 0; trial < trials; ++trial) {
    const int y = 1 + trial % (h - 2);
    uint32_t* row = screen.frameBuffer + (size_t)y * w;
    Depth* depthRow = depthBuffer + (size_t)y * w;
    for (int x = 0; x < w; ++x) {
      depthRow[x] = drawDepth();
      row[x] = (uint32_t)random();
    }
    const uint32_t below = row[w], above = row[-1];
    const int xa = xs(random), xb = (trial % 3 == 0) ? xs(random) : xa + lengths(random) - 4;
    std::copy(row, row + w, referenceRow.begin());
    std::copy(depthRow, depthRow + w, referenceDepth.begin());
    span(y, xa, xb, referenceRow.data(), referenceDepth.data());
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(row[x], referenceRow[x]) << "trial " << trial << " x " << x;
      ASSERT_EQ(depthRow[x], referenceDepth[x]) << "trial " << trial << " x " << x;
    }
    ASSERT_EQ(row[w], below) << "trial " << trial;
    ASSERT_EQ(row[-1], above) << "trial " << trial;
  }
}
