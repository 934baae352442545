// The overlays drawn over the finished picture, on the frame thread, in this
// order: normals and the Bezier control net (added with their own code),
// collided edges, chunk markers, the target area.
//
// Chunk colours come from the pseudo-random generator seeded with 4 k for
// chunk k, so they are the same for every face of a chunk in every frame;
// the generator is left where the last face put it.
#include <immintrin.h>

#include <cstring>

#include "core/random.h"
#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "render/advanced/draw_line.h"
#include "render/advanced/normal_overlays.h"
#include "render/frame_stages.h"
#include "render/overlays.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "render/draw_text.h"



namespace {

constexpr uint32_t overlayGreen = 0x00FF00;

inline int32_t roundToInt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

inline void drawFrameLine(const Vec3& p, const Vec3& q, uint32_t colour) {
  drawLine(roundToInt(p.x), roundToInt(p.y), roundToInt(q.x), roundToInt(q.y), colour, screen.frameBuffer, screen.viewWidth, 0, 0,
           screen.viewWidth, screen.viewHeight);
}

void drawCollidedEdges(const MeshStore& mesh) {
  for (int32_t e = 0; e < mesh.edgeCount; ++e) {
    if (((analysis.collidedEdgeFlags[e >> 3] >> (e & 7)) & 1) == 0) continue;
    if (!finitePosition(mesh.viewVertexPositions[mesh.edgeList[e].lower]) ||
        !finitePosition(mesh.viewVertexPositions[mesh.edgeList[e].higher]))
      continue;
    drawFrameLine(mesh.viewVertexPositions[mesh.edgeList[e].lower], mesh.viewVertexPositions[mesh.edgeList[e].higher], overlayGreen);
  }
}

// The colour of a chunk's markers: the generator seeded with the low 16 bits
// of 4 k, so chunks 16384 apart share a colour.
uint32_t chunkColour(uint32_t chunk) {
  randomSeed = (uint16_t)(4 * chunk);
  const uint16_t r1 = (uint16_t)nextRandom(0, (int16_t)0xFFFF);
  const uint16_t r2 = (uint16_t)nextRandom(0, 0xFF);
  return (((uint32_t)r1 << 8) | r2) & 0xFFFFFF;
}

void drawChunkMarkers(const MeshStore& mesh) {
  clearPickBuffer();
  if (analysis.faceChunkIds == nullptr) return;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (!finiteCorners(mesh.viewVertexPositions, mesh.faceVertices[f])) continue;
    const uint32_t chunk = analysis.faceChunkIds[f];
    const uint32_t colour = chunkColour(chunk);
    const Vec3& p0 = mesh.viewVertexPositions[mesh.faceVertices[f].a];
    const Vec3& p1 = mesh.viewVertexPositions[mesh.faceVertices[f].b];
    const Vec3& p2 = mesh.viewVertexPositions[mesh.faceVertices[f].c];
    drawHandle((p0.x + p1.x + p2.x) * 0.333333f, (p0.y + p1.y + p2.y) * 0.333333f, colour, (int32_t)chunk);
    drawFrameLine(p0, p1, colour);
  }
}

}  // namespace

void drawTargetArea() {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  memset(screen.areaHandleMask, 0, (size_t)w * h / 4 + 200);
  const int32_t x1 = roundToInt(screen.targetCornerA[0]), y1 = roundToInt(screen.targetCornerA[1]);
  const int32_t x2 = roundToInt(screen.targetCornerB[0]), y2 = roundToInt(screen.targetCornerB[1]);
  drawRectOutline(x1, y1, x2, y2, overlayGreen, screen.frameBuffer, w, h);
  const int32_t corners[2][3] = {{x1, y1, 2}, {x2, y2, 1}};  // x, y, bit base
  for (const auto& corner : corners) {
    const int32_t x = corner[0], y = corner[1];
    if (!(x > 5 && x < w - 4 && y > 5 && y < h - 4)) continue;
    for (int32_t row = y - 3; row <= y + 2; ++row) {
      for (int32_t col = x - 3; col <= x + 2; ++col) {
        const uint32_t p = (uint32_t)(row * w + col);
        screen.frameBuffer[p] = 0xFFFF00;
        const uint32_t bit = 2 * (p % 4) + (uint32_t)corner[2];
        screen.areaHandleMask[p / 4 + bit / 8] |= (uint8_t)(1u << (bit % 8));
      }
    }
  }
}

void drawOverlays(const FrameInput& input) {
  drawNormalAndControlNetOverlays(input);
  const RenderSettings& settings = input.settings;
  if (analysis.collidedEdgeFlags != nullptr && settings.collidedEdges) drawCollidedEdges(input.mesh);
  if (settings.chunkMarkers) drawChunkMarkers(input.mesh);
  if (settings.targetArea) drawTargetArea();
}
