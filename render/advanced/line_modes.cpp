// The line render modes: every edge of edgeList, in order, drawn in the
// caller's rows (the frame gives each of two workers a band of rows; an
// edge with no row in the band is passed over). End points are the view
// positions rounded to the nearest integer (ties to even) and saturated to
// 16 bits (lineEndOf, from the worker's run of line ends when it has one).
//   9  Gouraud line, colours from shadeMap at each end's view normal;
//   11 textured line over envMap at each end's view normal;
//   12 textured line over `texture` at vertexTexCoords;
//   13 drawLine in green.
// Modes 9 and 13 skip an edge unless both ends lie in the viewport; 11 and 12
// leave that to the textured line's own test.
#include <immintrin.h>

#include "mesh/mesh_store.h"
#include "render/advanced/draw_line.h"
#include "render/screen.h"
#include "render/vertex_corners.h"

namespace {

bool onScreen(const LineEnd& e) { return e.x >= 0 && e.x < screen.viewWidth && e.y >= 0 && e.y < screen.viewHeight; }

// Lighting-image coordinates of a view normal: n.x * 255 + 255 and
// n.y * 255 + 255, each to the nearest integer.
void normalTexel(const Vec3& n, uint16_t* u, uint16_t* v) {
  __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(n.x, n.y, 0.0f, 0.0f), _mm_set1_ps(255.0f)), _mm_set1_ps(255.0f));
  __m128i rounded = _mm_cvtps_epi32(scaled);
  *u = (uint16_t)_mm_cvtsi128_si32(rounded);
  *v = (uint16_t)_mm_extract_epi16(rounded, 2);
}

GouraudLineEnd gouraudEnd(const MeshStore& mesh, int32_t vertex, const LineEnd& e) {
  uint16_t u, v;
  normalTexel(mesh.viewVertexNormals[vertex], &u, &v);
  uint32_t texel = screen.shadeMap[((uint32_t)v * 512 + u) & 0x3FFFF];
  GouraudLineEnd end;
  end.x = e.x;
  end.y = e.y;
  end.colour[0] = (float)(texel & 0xFF);
  end.colour[1] = (float)((texel >> 8) & 0xFF);
  end.colour[2] = (float)((texel >> 16) & 0xFF);
  end.colour[3] = 1.0f;
  end.depth = mesh.viewVertexPositions[vertex].z;
  return end;
}

TexturedLineEnd texturedEnd(const MeshStore& mesh, int mode, int32_t vertex, const LineEnd& e) {
  TexturedLineEnd end{e.x, e.y, e.z, 0, 0};
  if (mode == 11) {
    normalTexel(mesh.viewVertexNormals[vertex], &end.u, &end.v);
  } else {
    uint32_t uv = mesh.vertexTexCoords[vertex];
    end.u = (uint16_t)(uv & 0xFFFF);
    end.v = (uint16_t)(uv >> 16);
  }
  return end;
}

}  // namespace

void drawLineMode(const MeshStore& mesh, int mode, LineRows rows, const LineEnd* ends) {
  const uint32_t* image = mode == 11 ? screen.envMap : screen.texture;
  const Vec3* positions = mesh.viewVertexPositions;
  const auto endOf = [ends, positions](int32_t v) { return ends ? ends[v] : lineEndOf(positions[v]); };
  for (int32_t i = 0; i < mesh.edgeCount; ++i) {
    int32_t va = mesh.edgeList[i].lower, vb = mesh.edgeList[i].higher;
    const LineEnd a = endOf(va), b = endOf(vb);
    if ((a.finite & b.finite) == 0) continue;
    // Every line keeps to the rows between its ends.
    if ((a.y < rows.first && b.y < rows.first) || (a.y >= rows.end && b.y >= rows.end)) continue;
    if (mode == 11 || mode == 12) {
      drawTexturedLine(texturedEnd(mesh, mode, va, a), texturedEnd(mesh, mode, vb, b), image, rows);
      continue;
    }
    if (!onScreen(a) || !onScreen(b)) continue;
    if (mode == 13)
      drawLine(a.x, a.y, b.x, b.y, 0x00FF00, screen.frameBuffer, screen.viewWidth, 0, 0, screen.viewWidth,
               screen.viewHeight, rows);
    else if (mode == 9)
      drawGouraudLine(gouraudEnd(mesh, va, a), gouraudEnd(mesh, vb, b), rows);
  }
}
