// Normal lines: from a face's centre (the mean of its corners) or from a
// vertex, along the view normal scaled by 30, both ends rounded to the
// nearest pixel. A line is drawn only when both ends satisfy
// 4 < x <= W - 4 and 4 < y <= H - 4.
#include <cmath>

#include "mesh/mesh_store.h"
#include "render/advanced/draw_line.h"
#include "render/advanced/normal_overlays.h"
#include "render/screen.h"

namespace {

constexpr float normalLength = 30.0f;
constexpr uint32_t normalCyan = 0x00FFFF;

bool inNormalWindow(int32_t x, int32_t y) {
  return x > 4 && x <= screen.viewWidth - 4 && y > 4 && y <= screen.viewHeight - 4;
}

void drawNormal(const Vec3& from, const Vec3& normal) {
  const int32_t x1 = (int32_t)lrintf(from.x), y1 = (int32_t)lrintf(from.y);
  const int32_t x2 = (int32_t)lrintf(from.x + normalLength * normal.x);
  const int32_t y2 = (int32_t)lrintf(from.y + normalLength * normal.y);
  if (!inNormalWindow(x1, y1) || !inNormalWindow(x2, y2)) return;
  drawLine(x1, y1, x2, y2, normalCyan, screen.frameBuffer, screen.viewWidth, 0, 0, screen.viewWidth, screen.viewHeight);
}

}  // namespace

void drawFaceNormals(const MeshStore& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (!finiteCorners(mesh.viewVertexPositions, mesh.faceVertices[f])) continue;
    const Vec3& p0 = mesh.viewVertexPositions[mesh.faceVertices[f].a];
    const Vec3& p1 = mesh.viewVertexPositions[mesh.faceVertices[f].b];
    const Vec3& p2 = mesh.viewVertexPositions[mesh.faceVertices[f].c];
    const Vec3 centre{(p0.x + p1.x + p2.x) / 3.0f, (p0.y + p1.y + p2.y) / 3.0f, (p0.z + p1.z + p2.z) / 3.0f};
    drawNormal(centre, mesh.viewFaceNormals[f]);
  }
}

void drawVertexNormals(const MeshStore& mesh) {
  for (int32_t v = 0; v < mesh.vertexCount; ++v)
    if (finitePosition(mesh.viewVertexPositions[v])) drawNormal(mesh.viewVertexPositions[v], mesh.viewVertexNormals[v]);
}
