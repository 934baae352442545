// The tube along the pipe curve. Every curve point but those of the last
// segment is the centre of a ring of four vertices: the ring's first offset
// is the curve's binormal (t1 x t2 of the two following chords) scaled to
// the tube radius, and the four vertices are that offset turned about the
// local direction t2 by 90, 0, -90 and -180 degrees. Neighbouring rings are
// joined by bands of eight triangles; the last ring gets no band.
//
// Where the curve runs straight, t1 x t2 has no direction; the ring then
// keeps the previous ring's binormal (the first rings, with none before
// them, take a direction at right angles to t2), so no vertex is
// not-a-number.
#include <cmath>

#include "core/progress.h"
#include "render/transform.h"
#include "shell/long_pipe.h"

namespace {

constexpr int32_t tubeVertexCapacity = 95500;
constexpr int32_t tubeFaceCapacity = 20000;
constexpr long double twoPi = 6.28318530717958647692528676655900577L;
// Below this squared length the chords count as parallel.
constexpr float parallelLimit = 1e-10f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A unit vector at right angles to the unit vector d.
Vec3 perpendicularTo(const Vec3& d) {
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  const Vec3 axis = ax <= ay && ax <= az ? Vec3{1, 0, 0} : ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  Vec3 p = crossVec3(d, axis);
  normalizeVec3(p);
  return p;
}

Vec3 chord(const Vec3& from, const Vec3& to) {
  Vec3 t = subtractVec3(to, from);
  normalizeVec3(t);
  return t;
}

}  // namespace

void axisRotationMatrix(const Vec3& a, long double s, long double c, float* m) {
  const long double x = a.x, y = a.y, z = a.z, d = 1.0L - c;
  m[0] = (float)(x * x + (1.0L - x * x) * c);
  m[1] = (float)(x * y * d + z * s);
  m[2] = (float)(x * z * d - y * s);
  m[3] = (float)(x * y * d - z * s);
  m[4] = (float)(y * y + (1.0L - y * y) * c);
  m[5] = (float)(y * z * d + x * s);
  m[6] = (float)(x * z * d + y * s);
  m[7] = (float)(y * z * d - x * s);
  m[8] = (float)(z * z + (1.0L - z * z) * c);
}

void buildPipeTube(MeshStore& mesh, const PipeTubeCurve& curve) {
  const int32_t n = curve.samplesPerSegment, m = pipeRingSides;
  const int32_t rings = (curve.segments - 1) * n;
  const Vec3* P = curve.points;
  releaseMeshStore(mesh, meshStoreWhole);
  mesh.vertexCount = tubeVertexCapacity;
  mesh.faceCount = tubeFaceCapacity;
  if (!allocateMeshStore(mesh, meshStoreWhole)) {
    releaseMeshStore(mesh, meshStoreWhole);
    mesh.vertexCount = mesh.faceCount = mesh.edgeCount = 0;
    return;
  }

  Vec3 lastDirection{0, 0, 1}, lastBinormal{0, 0, 0};
  bool haveDirection = false, haveBinormal = false;
  progressTotal((uint64_t)(rings > 0 ? rings : 0));
  for (int32_t j = 0; j < rings; ++j) {
    if (progressAdvance(1)) return;  // half a tube: the caller puts the mesh back
    const Vec3 t1 = chord(P[j], P[j + 1]);
    Vec3 t2 = chord(P[j + 1], P[j + 2]);
    // Coinciding curve points give no chord at all: keep the last direction.
    if (!finite(t2)) t2 = haveDirection ? lastDirection : finite(t1) ? t1 : Vec3{0, 0, 1};
    lastDirection = t2;
    haveDirection = true;
    Vec3 b = crossVec3(t1, t2);
    if (finite(t1) && finite(b) && dotVec3(b, b) >= parallelLimit) {
      normalizeVec3(b);
    } else {
      b = haveBinormal ? lastBinormal : perpendicularTo(t2);
    }
    if (!finite(b)) b = perpendicularTo(t2);
    lastBinormal = b;
    haveBinormal = true;
    const Vec3 offset[2] = {{pipeTubeRadius * b.x, pipeTubeRadius * b.y, pipeTubeRadius * b.z}, {0, 0, 0}};
    for (int32_t k = 0; k < m; ++k) {
      const long double theta = (long double)k * twoPi / (long double)m;
      float R[9];
      axisRotationMatrix(t2, cosl(theta), sinl(theta), R);
      Vec3 turned[2];
      transformPoints(offset, turned, 1, R);
      Vec3& v = mesh.vertexPositions[j * m + k];
      v = {turned[0].x + P[j].x, turned[0].y + P[j].y, turned[0].z + P[j].z};
    }
  }

  int32_t f = 0;
  for (int32_t j = 0; j + 2 < rings; ++j) {
    const int32_t b0 = j * m;
    for (int32_t k = 0; k < m - 1; ++k) {
      const int32_t a = b0 + k;
      mesh.faceVertices[f++] = {a, a + 1, a + m};
      mesh.faceVertices[f++] = {a + m + 1, a + m, a + 1};
    }
    mesh.faceVertices[f++] = {b0 + m - 1, b0 + m, b0 + 2 * m - 1};
    mesh.faceVertices[f++] = {b0, b0 + m, b0 + m - 1};
  }
  mesh.vertexCount = m * rings;
  mesh.faceCount = f;
}
