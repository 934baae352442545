// The point of a triangle nearest to a point, against a reference version
// that samples the triangle on a fine grid of barycentric coordinates (in
// double): the answer must be no farther from the point than the nearest
// sample, and lie on the triangle (within the grid's spacing of a sample).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "core/nearest_point_on_triangle.h"

namespace {

struct P3 {
  double x, y, z;
};

double distance(const P3& a, const P3& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

__m128 load(const P3& p) { return _mm_setr_ps((float)p.x, (float)p.y, (float)p.z, 0.0f); }

P3 nearest(const P3& p, const std::array<P3, 3>& t) {
  alignas(16) float r[4];
  _mm_store_ps(r, nearestPointOnTriangle(load(p), load(t[0]), load(t[1]), load(t[2])));
  EXPECT_EQ(r[3], 0.0f);
  return P3{r[0], r[1], r[2]};
}

constexpr int gridSteps = 400;

// Reference version: the smallest distance from q to a sample of the
// triangle's grid.
double sampledDistance(const P3& q, const std::array<P3, 3>& t) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= gridSteps; ++i)
    for (int j = 0; i + j <= gridSteps; ++j) {
      const double u = (double)i / gridSteps, v = (double)j / gridSteps, w = 1.0 - u - v;
      const P3 s{w * t[0].x + u * t[1].x + v * t[2].x, w * t[0].y + u * t[1].y + v * t[2].y,
                 w * t[0].z + u * t[1].z + v * t[2].z};
      best = std::min(best, distance(q, s));
    }
  return best;
}

double longestEdge(const std::array<P3, 3>& t) {
  return std::max({distance(t[0], t[1]), distance(t[1], t[2]), distance(t[2], t[0])});
}

void expectNearest(const P3& p, const std::array<P3, 3>& t) {
  const P3 r = nearest(p, t);
  const double spacing = longestEdge(t) / gridSteps, rounding = 1e-5 * (longestEdge(t) + distance(p, t[0]) + 1.0);
  // Never farther than the nearest sample (the sample can be at most one
  // grid spacing farther than the true nearest point)...
  EXPECT_LE(distance(p, r), sampledDistance(p, t) + rounding);
  // ...and on the triangle: within a grid spacing of some sample.
  EXPECT_LE(sampledDistance(r, t), spacing + rounding);
}

TEST(NearestPointOnTriangle, CasesAgainstTheReferenceVersion) {
  const std::array<P3, 3> t = {P3{0, 0, 0}, P3{10, 0, 0}, P3{0, 8, 2}};
  struct Case {
    const char* name;
    P3 p;
  };
  const Case cases[] = {
      {"above the inside", {2, 2, 7}},    {"below the inside", {3, 1, -6}},     {"in the plane, inside", {2, 4, 1}},
      {"beyond edge ab", {5, -3, 1}},     {"beyond edge bc", {8, 6, 0}},        {"beyond edge ca", {-4, 3, 3}},
      {"beyond corner a", {-2, -2, -1}},  {"beyond corner b", {14, -1, 0}},     {"beyond corner c", {-1, 12, 4}},
      {"at corner b", {10, 0, 0}},        {"on edge ab", {4, 0, 0}},            {"far away", {400, -300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNearest(c.p, t);
  }
  // The exact answers where they are plain: a point above the inside drops
  // straight onto the plane; one beyond a corner goes to the corner.
  const P3 onPlane = nearest({2, 2, 7}, {P3{0, 0, 0}, P3{10, 0, 0}, P3{0, 10, 0}});
  EXPECT_FLOAT_EQ(onPlane.x, 2.0f);
  EXPECT_FLOAT_EQ(onPlane.y, 2.0f);
  EXPECT_EQ(onPlane.z, 0.0f);
  const P3 toCorner = nearest({-2, -2, -1}, t);
  EXPECT_EQ(toCorner.x, 0.0f);
  EXPECT_EQ(toCorner.y, 0.0f);
  EXPECT_EQ(toCorner.z, 0.0f);
}

TEST(NearestPointOnTriangle, DegenerateAndThinTriangles) {
  struct Case {
    const char* name;
    std::array<P3, 3> t;
    P3 p;
  };
  const Case cases[] = {
      {"collinear corners", {P3{0, 0, 0}, P3{4, 4, 0}, P3{8, 8, 0}}, P3{7, 1, 3}},
      {"collinear, beyond the end", {P3{0, 0, 0}, P3{8, 8, 0}, P3{4, 4, 0}}, P3{12, 9, -1}},
      {"two corners the same", {P3{1, 2, 3}, P3{1, 2, 3}, P3{5, 2, 3}}, P3{3, 5, 3}},
      {"all corners the same", {P3{1, 2, 3}, P3{1, 2, 3}, P3{1, 2, 3}}, P3{4, 4, 4}},
      {"sliver", {P3{0, 0, 0}, P3{100, 0.001, 0}, P3{50, 0.0004, 0.0001}}, P3{30, 2, 1}},
      {"tiny face", {P3{1, 1, 1}, P3{1.00001, 1, 1}, P3{1, 1.00001, 1}}, P3{0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNearest(c.p, c.t);
  }
}

// Random triangles of every shape and points around them, the sizes of
// screen-space faces (coordinates up to about 1000).
TEST(NearestPointOnTriangle, RandomTrianglesAgainstTheReferenceVersion) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coord(0.0, 1000.0), offset(-40.0, 40.0);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const P3 a{coord(random), coord(random), coord(random) - 500.0};
    const double size = trial % 4 == 0 ? 0.2 : 1.0;
    const std::array<P3, 3> t = {a, P3{a.x + offset(random) * size, a.y + offset(random) * size, a.z + offset(random)},
                                 P3{a.x + offset(random) * size, a.y + offset(random), a.z + offset(random) * size}};
    const P3 p{a.x + offset(random) * 1.5, a.y + offset(random) * 1.5, a.z + offset(random) * 1.5};
    expectNearest(p, t);
  }
}

}  // namespace
