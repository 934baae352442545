// The overlays of the analysis operations: collided edges, chunk markers and
// the pick ids under them, the target area and its handle bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "render/advanced/draw_line.h"
#include "render/frame_stages.h"
#include "render/overlays.h"
#include "render/render_settings.h"
#include "shell/buttons.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// The chunk colour from the generator seeded with 4 k: r1 in [0, 0xFFFF),
// then r2 in [0, 0xFF).
uint32_t expectedChunkColour(uint32_t k) {
  // Worked for k = 1: the seed 4 becomes 0x924C, rotated right by 3 to 0x9249, so r1 = 0x9248; the
  // next step gives 0x2492 and r2 = 0x24, and the colour is 0x924824.
  uint16_t seed = (uint16_t)(4 * k);
  // Captures the seed by reference so that the second draw continues from the first; r1 must
  // therefore be drawn before r2. The product fits 32 bits, as both factors are at most 0xFFFF.
  auto next = [&seed](uint32_t span) {
    seed = (uint16_t)(seed + 0x9248);
    seed = (uint16_t)((seed >> 3) | (seed << 13));
    return (span * seed) >> 16;
  };
  uint32_t r1 = next(0xFFFF);
  uint32_t r2 = next(0xFF);
  return ((r1 << 8) | r2) & 0xFFFFFF;
}

class AnalysisOverlaysTest : public testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(1366, 768);
    w = screen.viewWidth;
    h = screen.viewHeight;
    fillWords(screen.frameBuffer, (size_t)w * h, 0);
    // Switched off so that tests which do not set it get no target-area pixels in their pictures.
    button(buttonSetTargetArea).currentOption = 1;  // "off "
  }
  void TearDown() override {
    releaseFaceChunkIds(analysis);
    releaseCollidedEdgeFlags();
  }

  // Faces in three chunks, spread over the view; view positions set directly.
  void installChunkMesh() {
    std::vector<Vec3> p;
    std::vector<Face> f;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 4; ++k) {
        float x = 100.0f + 200.0f * c + 40.0f * k, y = 100.0f + 90.0f * c;
        int base = (int)p.size();
        p.push_back({x, y, 0});
        p.push_back({x + 30, y + 5, 0});
        p.push_back({x + 10, y + 40, 0});
        f.push_back({base, base + 1, base + 2});
      }
    }
    // Chunks interleave in face order: join faces by shared pairs.
    f[1] = {f[0].b, f[0].c, f[1].c};
    // Reads the face just rewritten, so the order of these lines counts: {0, 1, 2}, {1, 2, 5}, {1,
    // 5, 8}, {1, 8, 11} form a strip in which neighbours share an edge.
    f[2] = {f[1].a, f[1].c, f[2].c};
    f[3] = {f[2].a, f[2].c, f[3].c};
    // Puts face {12, 13, 14} between the last two faces of that strip, so the faces of one chunk
    // are not consecutive.
    std::swap(f[3], f[4]);
    installTestMesh(p, f);
    // The points double as screen positions, since the overlays draw from the view array.
    memcpy(meshStore.viewVertexPositions, p.data(), p.size() * sizeof(Vec3));
    detectChunks(meshStore, analysis);
  }

  int32_t w = 0, h = 0;
};

TEST_F(AnalysisOverlaysTest, ChunkMarkersCarryStableColoursAndIds) {
  installChunkMesh();
  ASSERT_GE(analysis.chunkCount, 2);
  button(buttonSearchChunks).currentOption = 1;
  // An arbitrary generator state, changed to another one below: the colours must depend on the
  // chunk id alone.
  randomSeed = 0x1234;
  drawOverlays(StageFrame().input);
  std::vector<uint32_t> first(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
  std::vector<int32_t> ids(screen.pickBuffer, screen.pickBuffer + (size_t)w * h);
  // Expected pick ids: the 6 x 6 squares at the rounded face centres, later
  // faces over earlier ones; -1 everywhere else.
  std::vector<int32_t> expectedIds((size_t)w * h, -1);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const Vec3 &a = meshStore.viewVertexPositions[meshStore.faceVertices[f].a], &b = meshStore.viewVertexPositions[meshStore.faceVertices[f].b],
               &c = meshStore.viewVertexPositions[meshStore.faceVertices[f].c];
    // Face 0 has x sum 340 and y sum 345, so its centre rounds to (113, 115) and its square covers
    // x 110 to 115 and y 112 to 117.
    int x = (int)std::nearbyint((a.x + b.x + c.x) * 0.333333f), y = (int)std::nearbyint((a.y + b.y + c.y) * 0.333333f);
    for (int r = y - 3; r <= y + 2; ++r)
      for (int q = x - 3; q <= x + 2; ++q) expectedIds[(size_t)r * w + q] = analysis.faceChunkIds[f];
  }
  EXPECT_EQ(ids, expectedIds);
  // Every marker pixel has its chunk's colour; the colour is the same for all
  // faces of a chunk and differs between these chunks.
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != -1) {
      ASSERT_EQ(first[i], expectedChunkColour((uint32_t)ids[i])) << i;
    }
  EXPECT_NE(expectedChunkColour(1), expectedChunkColour(2));
  // Each face's first edge is drawn in its chunk colour.
  std::vector<uint32_t> lines((size_t)w * h, 0);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const Vec3 &a = meshStore.viewVertexPositions[meshStore.faceVertices[f].a], &b = meshStore.viewVertexPositions[meshStore.faceVertices[f].b];
    uint32_t colour = expectedChunkColour(analysis.faceChunkIds[f]);
    // Line ends are cut to whole pixels, while marker centres are rounded. Faces go in index order
    // so that the later line wins where two cross.
    drawLine((int)a.x, (int)a.y, (int)b.x, (int)b.y, colour, lines.data(), w, 0, 0, w, h);
  }
  // Pixels with an id are left out, since there a marker lies over the line.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] != 0 && ids[i] == -1) {
      ASSERT_EQ(first[i], lines[i]) << i;
    }
  // The next frame, from another generator state, looks the same.
  fillWords(screen.frameBuffer, (size_t)w * h, 0);
  randomSeed = 0x0777;
  drawOverlays(StageFrame().input);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), screen.frameBuffer));
}

TEST_F(AnalysisOverlaysTest, HandlesStayInsideTheViewportLimits) {
  // Centres are rounded first: 5.4 becomes 5 and is refused, 5.6 becomes 6 and is drawn. The view
  // is 936 x 668, so x = 932 is the last one accepted; its square ends at column 934, inside the
  // last column 935.
  struct Case {
    float x, y;
    bool drawn;
  } cases[] = {{5.4f, 100, false}, {5.6f, 100, true}, {(float)(1366 - 430 - 4), 100, true},
               {(float)(1366 - 430 - 3), 100, false}, {100, 5.0f, false}, {100, (float)(768 - 100 - 4), true}};
  for (const Case& c : cases) {
    clearPickBuffer();
    drawHandle(c.x, c.y, 0x123456, 7);
    int count = 0;
    for (size_t i = 0; i < (size_t)w * h; ++i) count += screen.pickBuffer[i] == 7;
    // A handle is drawn whole, 6 x 6 = 36 cells, or not at all; it is not clipped.
    EXPECT_EQ(count, c.drawn ? 36 : 0) << c.x << " " << c.y;
  }
}

TEST_F(AnalysisOverlaysTest, CollidedEdgesAreDrawnGreen) {
  std::vector<Vec3> p = {{100, 100, 0}, {300, 180, 0}, {120, 400, 0}, {500, 500, 0}};
  installTestMesh(p, {{0, 1, 2}, {1, 2, 3}});
  memcpy(meshStore.viewVertexPositions, p.data(), p.size() * sizeof(Vec3));
  // Two triangles sharing edge 1-2 have 3 + 3 - 1 = 5 edges. The list is written by hand so that
  // the bit numbers below are known.
  meshStore.edgeCount = 5;
  const Edge edges[5] = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
  memcpy(meshStore.edgeList, edges, sizeof(edges));
  ASSERT_TRUE(createCollidedEdgeFlags());
  // Bit i stands for edge i: 0x12 is binary 10010, so bits 1 and 4 name {0, 2} and {2, 3}, the two
  // lines drawn below.
  analysis.collidedEdgeFlags[0] = 0x12;  // edges 1 and 4
  std::vector<uint32_t> expected((size_t)w * h, 0);
  drawLine(100, 100, 120, 400, 0x00FF00, expected.data(), w, 0, 0, w, h);
  drawLine(120, 400, 500, 500, 0x00FF00, expected.data(), w, 0, 0, w, h);
  button(buttonMarkCollided).currentOption = 0;  // "off ": not drawn
  drawOverlays(StageFrame().input);
  EXPECT_TRUE(std::all_of(screen.frameBuffer, screen.frameBuffer + (size_t)w * h, [](uint32_t c) { return c == 0; }));
  button(buttonMarkCollided).currentOption = 1;
  drawOverlays(StageFrame().input);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screen.frameBuffer));
}

TEST_F(AnalysisOverlaysTest, TargetAreaOutlineHandlesAndMaskBits) {
  struct Case {
    float ax, ay, bx, by;
    bool handleA, handleB;
  } cases[] = {
      {7, 7, (float)(1366 - 430 - 7), 768 - 100 - 7, true, true},
      {50.4f, 60.6f, 301.5f, 202.5f, true, true},
      {5, 40, 200, 200, false, true},  // x = 5 is too close to the edge
      {300, 300, 300.2f, 300.4f, true, true},  // coinciding handles
  };
  button(buttonSetTargetArea).currentOption = 0;  // "on  "
  for (const Case& c : cases) {
    screen.targetCornerA[0] = c.ax, screen.targetCornerA[1] = c.ay;
    screen.targetCornerB[0] = c.bx, screen.targetCornerB[1] = c.by;
    // Junk bytes, so a match below means the frame rewrote the whole mask, including 200 bytes
    // past the w * h / 4 that two bits per pixel take.
    memset(screen.areaHandleMask, 0xA5, (size_t)w * h / 4 + 200);
    fillWords(screen.frameBuffer, (size_t)w * h, 0);
    drawOverlays(StageFrame().input);
    // nearbyint() rounds halves to even in the default mode: 301.5 becomes 302 but 202.5 becomes
    // 202.
    const int x1 = (int)std::nearbyint(c.ax), y1 = (int)std::nearbyint(c.ay);
    const int x2 = (int)std::nearbyint(c.bx), y2 = (int)std::nearbyint(c.by);
    std::vector<uint32_t> picture((size_t)w * h, 0);
    drawRectOutline(x1, y1, x2, y2, 0x00FF00, picture.data(), w, h);
    std::vector<uint8_t> mask((size_t)w * h / 4 + 200, 0);
    auto handle = [&](int x, int y, int base) {
      for (int r = y - 3; r <= y + 2; ++r)
        for (int q = x - 3; q <= x + 2; ++q) {
          uint32_t pixel = (uint32_t)(r * w + q);
          picture[pixel] = 0xFFFF00;
          uint32_t word;
          // Corner A uses base 2, so for pixel % 4 == 3 the shift is 8 and the bit falls outside
          // the first byte; a whole word is read and written for that. The OR keeps both corners'
          // bits where the handles coincide.
          memcpy(&word, &mask[pixel / 4], 4);
          word |= 1u << (2 * (pixel % 4) + base);
          memcpy(&mask[pixel / 4], &word, 4);
        }
    };
    if (c.handleA) handle(x1, y1, 2);
    if (c.handleB) handle(x2, y2, 1);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), screen.frameBuffer)) << c.ax;
    EXPECT_EQ(memcmp(mask.data(), screen.areaHandleMask, mask.size()), 0) << c.ax;
  }
}

}  // namespace
