// Closed surfaces show no holes. Every rasterizer family draws exactly the
// pixels its edge walk gives, thin triangles whose rounded corners are
// collinear included; triangles sharing edges leave no gap between them; and
// a finely tessellated sphere and torus show no background inside their
// outline in any mode that fills triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "render/advanced/phong.h"
#include "render/classic_texture_rasterizers.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/frame_driver.h"
#include "render/generated_images.h"
#include "render/lights.h"
#include "render/rasterizers.h"
#include "render/transform.h"
#include "meshops/prepare_mesh.h"
#include "render/render_settings.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// How a family steps its edge x positions: through the truncated reciprocal
// (flat: 65536 / dy with 10 fraction bits; Gouraud: 32768 / dy with 8) or as
// the exact truncated quotient (dx << bits) / dy.
enum class EdgeRule { reciprocal10, reciprocal8, exact8, exact10 };

struct ReferenceEdge {
  int32_t x, step;
};

ReferenceEdge referenceEdge(EdgeRule rule, ScreenPoint from, ScreenPoint to) {
  const int bits = rule == EdgeRule::reciprocal10 || rule == EdgeRule::exact10 ? 10 : 8;
  const int32_t dx = screenX(to) - screenX(from), dy = screenY(to) - screenY(from);
  ReferenceEdge e{screenX(from) * (1 << bits), 0};
  if (dy == 0) return e;
  switch (rule) {
    case EdgeRule::reciprocal10: e.step = (65536 / dy * dx) >> 6; break;
    case EdgeRule::reciprocal8: e.step = (32768 / dy * dx) >> 7; break;
    default: e.step = dx * (1 << bits) / dy; break;
  }
  return e;
}

// Reference version of the walk every rasterizer shares, one row at a time:
// corners sorted by y (exchange A, B when A is lower; B, C when B is lower,
// then start again); the long edge 0 -> 2 and the short edge 0 -> 1, then
// 1 -> 2 from corner 1; rows y0 .. y2 - 1. row(y, long x, short x) gets the
// two edges' integer columns; the row covers the columns between them, the
// larger one excluded.
template <typename Row>
void referenceWalk(EdgeRule rule, ScreenPoint a, ScreenPoint b, ScreenPoint c, Row row) {
  ScreenPoint p[3] = {a, b, c};
  for (;;) {
    if (screenY(p[0]) > screenY(p[1])) std::swap(p[0], p[1]);
    if (screenY(p[1]) > screenY(p[2])) {
      std::swap(p[1], p[2]);
      continue;
    }
    break;
  }
  const int bits = rule == EdgeRule::reciprocal10 || rule == EdgeRule::exact10 ? 10 : 8;
  ReferenceEdge l = referenceEdge(rule, p[0], p[2]), s = referenceEdge(rule, p[0], p[1]);
  for (int32_t y = screenY(p[0]); y < screenY(p[1]); ++y, l.x += l.step, s.x += s.step) row(y, l.x >> bits, s.x >> bits);
  s = referenceEdge(rule, p[1], p[2]);
  for (int32_t y = screenY(p[1]); y < screenY(p[2]); ++y, l.x += l.step, s.x += s.step) row(y, l.x >> bits, s.x >> bits);
}

// The pixels (y * width + x) the reference walk covers inside the viewport.
std::vector<size_t> referencePixels(EdgeRule rule, const ScreenPoint p[3]) {
  std::vector<size_t> out;
  referenceWalk(rule, p[0], p[1], p[2], [&](int32_t y, int32_t xa, int32_t xb) {
    if (y < 0 || y >= screen.viewHeight) return;
    for (int32_t x = std::max(std::min(xa, xb), 0); x < std::min(std::max(xa, xb), (int32_t)screen.viewWidth); ++x)
      out.push_back((size_t)y * screen.viewWidth + x);
  });
  std::sort(out.begin(), out.end());
  return out;
}

alignas(16) uint32_t image[512 * 512];
alignas(16) uint32_t slopes[512 * 512];  // of a flat height field

float* floatDepth() { return reinterpret_cast<float*>(screen.depthBuffer); }

// One rasterizer family, drawing a triangle at constant depth with
// in-range attributes; its pixels are those whose depth cell changed.
struct Family {
  const char* name;
  EdgeRule rule;
  bool floatCells;
  void (*draw)(const ScreenPoint p[3]);
};

constexpr uint32_t uv = (9u << 16) | 7u;

const Family families[] = {
    {"flat (mode 1)", EdgeRule::reciprocal10, false,
     [](const ScreenPoint p[3]) { drawFlatTriangle(p[0], p[1], p[2], 100, 100, 100, 0xFF123456u, 0, screen.viewHeight); }},
    {"Gouraud (modes 0, 2)", EdgeRule::reciprocal8, false,
     [](const ScreenPoint p[3]) {
       drawGouraudTriangle({p[0], 100, 10, 20, 30}, {p[1], 100, 10, 20, 30}, {p[2], 100, 10, 20, 30}, 0, screen.viewHeight);
     }},
    {"textured (modes 3, 5)", EdgeRule::exact8, false,
     [](const ScreenPoint p[3]) {
       drawTexturedTriangle({p[0], 100, uv}, {p[1], 100, uv}, {p[2], 100, uv}, image, 0, screen.viewHeight);
     }},
    {"bump (mode 4)", EdgeRule::exact8, false,
     [](const ScreenPoint p[3]) {
       drawBumpTriangle({p[0], 100, uv, uv}, {p[1], 100, uv, uv}, {p[2], 100, uv, uv}, image, slopes, 0,
                        screen.viewHeight);
     }},
    {"Gouraud textured (mode 6)", EdgeRule::exact8, false,
     [](const ScreenPoint p[3]) {
       drawGouraudTexturedTriangle({p[0], 100, 1, 2, 3, uv}, {p[1], 100, 1, 2, 3, uv}, {p[2], 100, 1, 2, 3, uv},
                                   image, 0, screen.viewHeight);
     }},
    {"double textured (mode 7)", EdgeRule::exact8, false,
     [](const ScreenPoint p[3]) {
       drawDoubleTexturedTriangle({p[0], 100, uv, uv}, {p[1], 100, uv, uv}, {p[2], 100, uv, uv}, image, image, 0,
                                  screen.viewHeight);
     }},
    {"bump textured (mode 8)", EdgeRule::exact8, false,
     [](const ScreenPoint p[3]) {
       drawBumpTexturedTriangle({p[0], 100, uv, uv, uv}, {p[1], 100, uv, uv, uv}, {p[2], 100, uv, uv, uv}, image,
                                slopes, image, 0, screen.viewHeight);
     }},
    {"float depth (mode 10, inside faces)", EdgeRule::exact8, true,
     [](const ScreenPoint p[3]) {
       drawFlatTriangleFloatZ(p[0], p[1], p[2], 5.0f, 5.0f, 5.0f, 0xFF654321u, screen.viewWidth, screen.viewHeight, screen.frameBuffer,
                              floatDepth());
     }},
    {"lit walk (modes 15-22)", EdgeRule::exact10, true,
     [](const ScreenPoint p[3]) {
       auto corner = [](ScreenPoint q) {
         return PhongCorner{q, _mm_setr_ps(0.0f, 0.0f, -1.0f, 0.0f), _mm_setr_ps(5.0f, 7.0f, 9.0f, 0.0f)};
       };
       drawPhongTriangle(corner(p[0]), corner(p[1]), corner(p[2]),
                         ScreenRegion{0, (int16_t)screen.viewHeight, 0, (int16_t)screen.viewWidth}, drawPhongSpan);
     }},
    {"depth pre-pass (modes 17-19, 22)", EdgeRule::exact10, true,
     [](const ScreenPoint p[3]) { drawDepthOnlyTriangle(p, _mm_set1_ps(5.0f), screen.viewWidth, screen.viewHeight); }},
};

class WatertightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);  // 368 x 400 viewport
    for (uint32_t i = 0; i < 512 * 512; ++i) image[i] = 0xFF000000u | (i * 2654435761u >> 8);
    std::fill(slopes, slopes + 512 * 512, 0u);  // a flat height field
  }
  static void clearCells(const Family& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, screen.viewHeight - 1); ++y)
      for (int32_t x = std::max(x0, 0); x <= std::min(x1, screen.viewWidth - 1); ++x) {
        const size_t p = (size_t)y * screen.viewWidth + x;
        screen.frameBuffer[p] = 0;
        screen.depthBuffer[p] = f.floatCells ? farDepthFloatBits : farDepthFixed;
      }
  }
  // The pixels the family draws for this triangle, read and cleared again
  // over the triangle's box (the rasterizers write nothing outside it).
  static std::vector<size_t> drawnPixels(const Family& f, const ScreenPoint p[3]) {
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (int i = 0; i < 3; ++i) {
      x0 = std::min<int32_t>(x0, screenX(p[i])), x1 = std::max<int32_t>(x1, screenX(p[i]));
      y0 = std::min<int32_t>(y0, screenY(p[i])), y1 = std::max<int32_t>(y1, screenY(p[i]));
    }
    clearCells(f, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    f.draw(p);
    std::vector<size_t> out;
    const uint32_t clearCell = f.floatCells ? farDepthFloatBits : farDepthFixed;
    for (int32_t y = std::max(y0 - 1, 0); y <= std::min(y1 + 1, screen.viewHeight - 1); ++y)
      for (int32_t x = std::max(x0 - 1, 0); x <= std::min(x1 + 1, screen.viewWidth - 1); ++x) {
        const size_t q = (size_t)y * screen.viewWidth + x;
        if (screen.depthBuffer[q] != clearCell) out.push_back(q);
      }
    clearCells(f, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    return out;
  }
};

// Thin triangles whose rounded corners lie on one line: each family draws
// what its truncated edge steps give (for the first one, in the flat
// family, the pixels (x, y) = (100, 102), (101, 104), (102, 106),
// (103, 108)); three corners on one row, or one column, draw nothing.
TEST_F(WatertightTest, CollinearTrianglesDrawWhatTheirEdgeStepsGive) {
  struct Case {
    int x[3], y[3];
    bool draws;  // in some family
  };
  const Case cases[] = {
      {{100, 101, 105}, {100, 102, 110}, true},  {{100, 101, 104}, {100, 103, 112}, true},
      {{40, 47, 61}, {150, 152, 156}, true},     {{200, 190, 170}, {20, 23, 29}, true},
      {{300, 280, 290}, {300, 340, 320}, true},  {{10, 200, 90}, {30, 30, 30}, false},
      {{10, 10, 10}, {40, 90, 60}, false},       {{50, 50, 50}, {50, 50, 50}, false},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    size_t drawnByFamily = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "(" << c.x[0] << ", " << c.y[0] << ") (" << c.x[1] << ", " << c.y[1]
                                      << ") (" << c.x[2] << ", " << c.y[2] << ")");
      const ScreenPoint p[3] = {makeScreenPoint(c.x[0], c.y[0]), makeScreenPoint(c.x[1], c.y[1]),
                                makeScreenPoint(c.x[2], c.y[2])};
      const std::vector<size_t> drawn = drawnPixels(f, p);
      EXPECT_EQ(drawn, referencePixels(f.rule, p));
      if (!c.draws) {
        EXPECT_TRUE(drawn.empty());
      }
      drawnByFamily += drawn.size();
    }
    EXPECT_GT(drawnByFamily, 0u);
  }
  const ScreenPoint first[3] = {makeScreenPoint(100, 100), makeScreenPoint(101, 102), makeScreenPoint(105, 110)};
  const size_t w = (size_t)screen.viewWidth;
  EXPECT_EQ(drawnPixels(families[0], first), (std::vector<size_t>{102 * w + 100, 104 * w + 101, 106 * w + 102,
                                                                  108 * w + 103}));
}

// A small mesh in float coordinates (consistently oriented, not folded)
// whose corners are rounded as the dispatcher rounds them.
struct SmallMesh {
  std::vector<double> x, y;
  std::vector<std::array<int, 3>> faces;
};

SmallMesh randomPair(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double angles[4];
  for (double& a : angles) a = unit(random) * 2 * M_PI;
  std::sort(angles, angles + 4);
  const double cx = 150 + unit(random) * 60, cy = 150 + unit(random) * 100;
  const double rx = 2 + unit(random) * 120, ry = 2 + unit(random) * 120;
  SmallMesh m;
  for (double a : angles) m.x.push_back(cx + rx * std::cos(a)), m.y.push_back(cy + ry * std::sin(a));
  m.faces = {{0, 1, 2}, {2, 3, 0}};
  return m;
}

// A closed fan round a centre: spokes in angular order less than half a
// turn apart, of random lengths.
SmallMesh randomFan(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (;;) {
    const int n = 3 + (int)(random() % 10);
    std::vector<double> angles(n);
    for (double& a : angles) a = unit(random) * 2 * M_PI;
    std::sort(angles.begin(), angles.end());
    bool open = false;
    for (int i = 0; i < n; ++i)
      open = open || (i + 1 < n ? angles[i + 1] : angles[0] + 2 * M_PI) - angles[i] >= M_PI - 1e-3;
    if (open) continue;
    SmallMesh m;
    const double cx = 180 + unit(random) * 4, cy = 200 + unit(random) * 4;
    m.x.push_back(cx), m.y.push_back(cy);
    for (double a : angles) {
      const double r = 1 + unit(random) * 70;
      m.x.push_back(cx + r * std::cos(a)), m.y.push_back(cy + r * std::sin(a));
    }
    for (int i = 0; i < n; ++i) m.faces.push_back({0, 1 + i, 1 + (i + 1) % n});
    return m;
  }
}

// Random shared-edge pairs and closed fans, rounded to pixels, in every
// family: each triangle draws its reference pixels, and together they leave
// no gap — every pixel that the mesh's truncated outline encloses (its
// winding: +1 for each row span of a triangle from its left to its right
// edge in float orientation, -1 where truncation has carried those edges
// past each other) is drawn. A pixel is drawn twice, or outside the
// outline, only in a row where some triangle's truncated edges have crossed
// near a sharp corner: the steps give that one-pixel overlap, and skipping
// such rows would open holes wherever rounding turns a thin triangle over.
TEST_F(WatertightTest, TrianglesSharingEdgesLeaveNoGap) {
  std::mt19937 random(23);
  std::vector<SmallMesh> meshes;
  for (int i = 0; i < 120; ++i) meshes.push_back(randomPair(random));
  for (int i = 0; i < 120; ++i) meshes.push_back(randomFan(random));
  // A sharp corner where the truncated steps carry two edges past each other.
  meshes.push_back(SmallMesh{{230, 210, 151, 155}, {342, 395, 96, 82}, {{0, 1, 2}, {2, 3, 0}}});
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  std::vector<int> winding(pixels), count(pixels);
  std::vector<uint8_t> crossedRow(pixels);
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    for (size_t m = 0; m < meshes.size(); ++m) {
      const SmallMesh& mesh = meshes[m];
      // The rows the mesh can touch.
      const double top = *std::min_element(mesh.y.begin(), mesh.y.end()) - 1;
      const double bottom = *std::max_element(mesh.y.begin(), mesh.y.end()) + 1;
      const size_t first = (size_t)std::max(0.0, top) * screen.viewWidth;
      const size_t last = std::min((size_t)bottom + 1, (size_t)screen.viewHeight) * screen.viewWidth;
      std::fill(winding.begin() + first, winding.begin() + last, 0);
      std::fill(count.begin() + first, count.begin() + last, 0);
      std::fill(crossedRow.begin() + first, crossedRow.begin() + last, 0);
      for (const auto& face : mesh.faces) {
        ScreenPoint p[3];
        for (int k = 0; k < 3; ++k) p[k] = packScreenPoint((float)mesh.x[face[k]], (float)mesh.y[face[k]]);
        const std::vector<size_t> drawn = drawnPixels(f, p);
        ASSERT_EQ(drawn, referencePixels(f.rule, p)) << "mesh " << m;
        for (size_t q : drawn) ++count[q];
        // Which of the walk's two edges is the left one in float geometry:
        // the sorted corners' orientation.
        int order[3] = {face[0], face[1], face[2]};
        ScreenPoint s[3] = {p[0], p[1], p[2]};
        for (;;) {
          if (screenY(s[0]) > screenY(s[1])) std::swap(s[0], s[1]), std::swap(order[0], order[1]);
          if (screenY(s[1]) > screenY(s[2])) {
            std::swap(s[1], s[2]), std::swap(order[1], order[2]);
            continue;
          }
          break;
        }
        const double cross = (mesh.x[order[2]] - mesh.x[order[0]]) * (mesh.y[order[1]] - mesh.y[order[0]]) -
                             (mesh.y[order[2]] - mesh.y[order[0]]) * (mesh.x[order[1]] - mesh.x[order[0]]);
        const bool shortOnLeft = cross > 0;
        referenceWalk(f.rule, p[0], p[1], p[2], [&](int32_t y, int32_t longX, int32_t shortX) {
          const int32_t left = shortOnLeft ? shortX : longX, right = shortOnLeft ? longX : shortX;
          for (int32_t x = std::min(left, right); x < std::max(left, right); ++x) {
            const size_t q = (size_t)y * screen.viewWidth + x;
            winding[q] += left < right ? 1 : -1;
            if (left > right) crossedRow[q] = 1;
          }
        });
      }
      for (size_t q = first; q < last; ++q) {
        const int x = (int)(q % screen.viewWidth), y = (int)(q / screen.viewWidth);
        ASSERT_FALSE(winding[q] != 0 && count[q] == 0) << "gap at " << x << "," << y << " mesh " << m;
        const bool extra = count[q] >= 2 || (count[q] == 1 && winding[q] == 0);
        ASSERT_FALSE(extra && !crossedRow[q]) << "overlap at " << x << "," << y << " mesh " << m;
      }
    }
  }
}

// ------------------------------------------------------------ closed meshes

void makeTorus(int rings, int sides, std::vector<Vec3>* positions, std::vector<Face>* faces) {
  positions->clear();
  faces->clear();
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      const double u = 2 * M_PI * r / rings, v = 2 * M_PI * s / sides, radius = 1.0 + 0.4 * std::cos(v);
      positions->push_back({(float)(radius * std::cos(u)), (float)(0.4 * std::sin(v)), (float)(radius * std::sin(u))});
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      const int a = r * sides + s, b = r * sides + (s + 1) % sides;
      const int c = ((r + 1) % rings) * sides + s, d = ((r + 1) % rings) * sides + (s + 1) % sides;
      faces->push_back({a, c, b});
      faces->push_back({b, c, d});
    }
}

// The edge rule of each mode that fills triangles.
EdgeRule modeRule(int mode) {
  if (mode == 1) return EdgeRule::reciprocal10;
  if (mode == 0 || mode == 2) return EdgeRule::reciprocal8;
  if (mode <= 10) return EdgeRule::exact8;
  return EdgeRule::exact10;
}

// Whether the frame just drawn in this mode shows a face at pixel p rather
// than the background: a depth cell written by the shading walk (mode 0:
// nearer than its ground); in modes 17 to 20, whose depth cells hold the
// pre-pass, a pixel that is not black (every fragment adds its ambient
// light to the black picture).
bool showsFace(int mode, size_t p) {
  if (mode == 0) return screen.depthBuffer[p] != farDepthFixed && screen.depthBuffer[p] != 5500u * 256u;
  if (mode <= 8) return screen.depthBuffer[p] != farDepthFixed;
  if (mode >= 17 && mode <= 20) return screen.frameBuffer[p] != 0;
  return screen.depthBuffer[p] != farDepthFloatBits;
}

// Texture mapping (mode 5) skips a face with a texel coordinate outside
// 0 .. 511.
bool textureModeSkips(int mode, const Face& face) {
  if (mode != 5) return false;
  for (int32_t v : {face.a, face.b, face.c}) {
    const int16_t u = (int16_t)(meshStore.vertexTexCoords[v] & 0xFFFF), t = (int16_t)(meshStore.vertexTexCoords[v] >> 16);
    if (u < 0 || u >= 512 || t < 0 || t >= 512) return true;
  }
  return false;
}

// The viewport pixels the faces' reference walks cover, all faces or the
// ones culling keeps (and the mode draws), from the view positions of the
// frame just drawn.
std::vector<uint8_t> referenceCoverage(int mode, bool culled) {
  const EdgeRule rule = modeRule(mode);
  std::vector<uint8_t> covered((size_t)screen.viewWidth * screen.viewHeight);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    uint32_t bits;
    std::memcpy(&bits, &meshStore.viewFaceNormals[f].z, 4);
    if (culled && (bits & 0x80000000u) == 0) continue;
    const Face& face = meshStore.faceVertices[f];
    if (textureModeSkips(mode, face)) continue;
    ScreenPoint p[3];
    const int32_t corners[3] = {face.a, face.b, face.c};
    for (int k = 0; k < 3; ++k) p[k] = packScreenPoint(meshStore.viewVertexPositions[corners[k]].x, meshStore.viewVertexPositions[corners[k]].y);
    for (size_t q : referencePixels(rule, p)) covered[q] = 1;
  }
  return covered;
}

// The size of the smallest patch of uncovered pixels that the covered ones
// enclose (not reaching the viewport's border), or 0 when there is none.
size_t smallestEnclosedHole(const std::vector<uint8_t>& covered) {
  const int w = screen.viewWidth, h = screen.viewHeight;
  std::vector<int> label(covered.size(), -1);
  size_t smallest = 0;
  std::vector<size_t> stack;
  for (size_t start = 0; start < covered.size(); ++start) {
    if (covered[start] || label[start] >= 0) continue;
    size_t size = 0;
    bool border = false;
    stack.assign(1, start);
    label[start] = 1;
    while (!stack.empty()) {
      const size_t q = stack.back();
      stack.pop_back();
      ++size;
      const int x = (int)(q % w), y = (int)(q / w);
      border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t n = (size_t)ny * w + nx;
        if (!covered[n] && label[n] < 0) label[n] = 1, stack.push_back(n);
      }
    }
    if (!border && (smallest == 0 || size < smallest)) smallest = size;
  }
  return smallest;
}

// A finely tessellated sphere and torus, seen from several angles with
// culling off and on: in every mode that fills triangles, no pixel that the
// faces' reference walks cover shows the background; and the walks leave no
// pinhole (the only enclosed uncovered patch is the torus's own hole).
TEST_F(WatertightTest, ClosedMeshesShowNoBackgroundInsideTheirOutline) {
  std::vector<uint32_t> savedTexture(screen.texture, screen.texture + 512 * 512), savedEnv(screen.envMap, screen.envMap + 512 * 512),
      savedShade(screen.shadeMap, screen.shadeMap + 512 * 512);
  buildEnvMap();
  buildShadeMap();
  fillTexturePattern(0);
  struct Shape {
    const char* name;
    std::vector<Vec3> positions;
    std::vector<Face> faces;
  };
  Shape shapes[2] = {{"sphere", {}, {}}, {"torus", {}, {}}};
  makeSphere(30000, &shapes[0].positions, &shapes[0].faces);
  makeTorus(160, 90, &shapes[1].positions, &shapes[1].faces);
  const int views[][3] = {{0, 0, 0}, {37, 11, 5}, {70, 200, 131}};  // x, y, z
  const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 16, 17, 18, 19, 20, 21, 22};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    installTestMesh(shape.positions, shape.faces);
    prepareMesh(meshStore, false, texProjectionSetting());
    viewTransform.zoom = 150.0f;
    for (const auto& view : views) {
      SCOPED_TRACE(testing::Message() << "angles " << view[0] << " " << view[1] << " " << view[2]);
      viewTransform.angleX = view[0], viewTransform.angleY = view[1], viewTransform.angleZ = view[2];
      for (const bool culled : {false, true}) {
        SCOPED_TRACE(culled ? "culling on" : "culling off");
        RenderSettings settings;
        settings.culling = culled;
        // The modes of one edge rule share one coverage (mode 5 its own).
        std::map<int, std::vector<uint8_t>> coverageOf;
        for (int mode : modes) {
          if (mode == 22 && culled) continue;  // the same walk as mode 15, and slow
          SCOPED_TRACE(testing::Message() << "mode " << mode);
          settings.mode = mode;
          renderFrame(meshStore, settings);
          const int key = mode == 5 ? -1 : (int)modeRule(mode);
          if (!coverageOf.count(key)) {
            coverageOf[key] = referenceCoverage(mode, culled);
            if (!culled && key >= 0) {
              const size_t hole = smallestEnclosedHole(coverageOf[key]);
              EXPECT_TRUE(hole == 0 || hole > 200) << "pinhole of " << hole << " pixels";
            }
          }
          const std::vector<uint8_t>& covered = coverageOf[key];
          size_t inside = 0, background = 0;
          for (size_t p = 0; p < covered.size(); ++p) {
            if (!covered[p]) continue;
            ++inside;
            if (!showsFace(mode, p)) {
              if (background++ == 0)
                ADD_FAILURE() << "background at " << p % screen.viewWidth << "," << p / screen.viewWidth;
            }
          }
          EXPECT_EQ(background, 0u);
          EXPECT_GT(inside, 20000u);
        }
      }
    }
  }
  viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
  viewTransform.zoom = (float)(screen.viewHeight / 2);
  std::copy(savedTexture.begin(), savedTexture.end(), screen.texture);
  std::copy(savedEnv.begin(), savedEnv.end(), screen.envMap);
  std::copy(savedShade.begin(), savedShade.end(), screen.shadeMap);
}

}  // namespace
