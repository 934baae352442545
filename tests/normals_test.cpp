// Face and vertex normals, checked against a plain per-face formula and the
// per-vertex scan of all face corners (kept here as the reference), byte for
// byte, on random meshes with degenerate, deleted and repeated-corner faces
// and unused vertices, on the calling thread and on four workers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/normals.h"
#include "platform/platform.h"
#include "core/vecmath.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

float referenceRsqrt(float x) { return _mm_cvtss_f32(approxReciprocalSqrt(_mm_set1_ps(x))); }
float referenceRcp(float x) { return _mm_cvtss_f32(approxReciprocal(_mm_set1_ps(x))); }

// v times the reciprocal square root estimate of v . v; the dot product adds
// the lane products as (x + y) + (z + 0), the order of the four-lane sum. Too
// short to normalise (below the smallest normal float): zero.
Vec3 referenceNormalise(Vec3 v) {
  float d = (v.x * v.x + v.y * v.y) + (v.z * v.z + 0.0f);
  if (d < FLT_MIN) return {0.0f, 0.0f, 0.0f};
  float r = referenceRsqrt(d);
  return {v.x * r, v.y * r, v.z * r};
}

std::vector<Vec3> referenceFaceNormals() {
  std::vector<Vec3> out(meshStore.faceCount);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    Vec3 a = meshStore.vertexPositions[meshStore.faceVertices[f].a];
    Vec3 b = meshStore.vertexPositions[meshStore.faceVertices[f].b];
    Vec3 c = meshStore.vertexPositions[meshStore.faceVertices[f].c];
    Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
    Vec3 w = {c.x - b.x, c.y - b.y, c.z - b.z};
    Vec3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    out[f] = referenceNormalise(n);
  }
  return out;
}

// For every vertex, every one of the 3 x faceCount corners in order.
std::vector<Vec3> referenceVertexNormals(const Vec3* normals) {
  const int32_t* corners = reinterpret_cast<const int32_t*>(meshStore.faceVertices);
  std::vector<Vec3> out(meshStore.vertexCount);
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    int32_t k = 0;
    for (int64_t i = 0; i < (int64_t)meshStore.faceCount * 3; ++i) {
      if (corners[i] != v) continue;
      const Vec3& n = normals[i / 3];
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      ++k;
    }
    if (k == 0) {
      out[v] = {0.0f, 0.0f, 0.0f};
      continue;
    }
    float r = referenceRcp((float)k);
    out[v] = referenceNormalise({sum.x * r, sum.y * r, sum.z * r});
  }
  return out;
}

// ------------------------------------------------------------ meshes

struct RandomMeshShape {
  int32_t vertices;
  int32_t faces;
  int32_t usedVertices;  // faces name only vertices below this
};

// Random positions (a few shared between vertices), random faces among the
// used vertices, and a sprinkling of degenerate faces: deleted (0, 0, 0),
// a vertex named twice, and three distinct but coinciding positions.
void installRandomMesh(uint32_t seed, RandomMeshShape shape) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  std::vector<Vec3> positions(shape.vertices);
  for (int32_t v = 0; v < shape.vertices; ++v) {
    if (v > 3 && random() % 16 == 0)
      positions[v] = positions[random() % v];
    else
      positions[v] = {coordinate(random), coordinate(random), coordinate(random)};
  }
  std::vector<Face> faces(shape.faces);
  std::uniform_int_distribution<int32_t> vertex(0, shape.usedVertices - 1);
  for (int32_t f = 0; f < shape.faces; ++f) {
    Face face = {vertex(random), vertex(random), vertex(random)};
    switch (random() % 20) {
      case 0: face = {0, 0, 0}; break;
      case 1: face.b = face.a; break;
      case 2: face.c = face.a; break;
      case 3: face.c = face.b; break;
      default: break;
    }
    faces[f] = face;
  }
  installTestMesh(positions, faces);
}

class NormalsTest : public MeshStoreTest {
 protected:
};

std::vector<Vec3> faceNormalsNow() { return std::vector<Vec3>(meshStore.faceNormals, meshStore.faceNormals + meshStore.faceCount); }
std::vector<Vec3> vertexNormalsNow() { return std::vector<Vec3>(meshStore.vertexNormals, meshStore.vertexNormals + meshStore.vertexCount); }

bool sameBytes(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

// First record that differs, for a readable failure.
std::string firstDifference(const std::vector<Vec3>& got, const std::vector<Vec3>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (memcmp(&got[i], &want[i], sizeof(Vec3)) != 0)
      return "record " + std::to_string(i) + ": got (" + std::to_string(got[i].x) + ", " +
             std::to_string(got[i].y) + ", " + std::to_string(got[i].z) + "), want (" +
             std::to_string(want[i].x) + ", " + std::to_string(want[i].y) + ", " +
             std::to_string(want[i].z) + ")";
  return "sizes " + std::to_string(got.size()) + " / " + std::to_string(want.size());
}

void expectNear(Vec3 got, Vec3 want) {
  // The estimates are good to 1.5 x 2^-12 relative; a normalised sum goes
  // through two of them.
  const float tolerance = 4.0f * 1.5f / 4096.0f;
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// ------------------------------------------------------------ small cases

TEST_F(NormalsTest, FaceNormalFollowsCornerOrder) {
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
  computeMeshNormals(meshStore, 200);
  expectNear(meshStore.faceNormals[0], {0, 0, 1});
  expectNear(meshStore.faceNormals[1], {0, 0, -1});
  // The vertices are shared by both faces: their normals cancel.
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(sameBytes({meshStore.vertexNormals[v]}, {{0, 0, 0}}));
}

TEST_F(NormalsTest, SharedVertexAveragesItsFaces) {
  // Face 0 lies in z = 0 (normal +z), face 1 in x = 0 (normal +x); vertex 0
  // is on both.
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
  computeMeshNormals(meshStore, 200);
  expectNear(meshStore.faceNormals[0], {0, 0, 1});
  expectNear(meshStore.faceNormals[1], {1, 0, 0});
  expectNear(meshStore.vertexNormals[0], {0.70710678f, 0, 0.70710678f});
  expectNear(meshStore.vertexNormals[2], {0.70710678f, 0, 0.70710678f});
  expectNear(meshStore.vertexNormals[1], {0, 0, 1});
  expectNear(meshStore.vertexNormals[3], {1, 0, 0});
}

TEST_F(NormalsTest, DegenerateFacesAndUnusedVerticesGiveZero) {
  // Face 0: deleted in place; face 1: a vertex named twice; face 2: three
  // coinciding points; face 3: a sliver whose c . c underflows. Vertex 7 is
  // used by no face; vertices 5, 6 only by degenerate faces.
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
           {1e-21f, 0, 0}, {0, 1e-21f, 0}, {1, 1, 1}},
          {{0, 0, 0}, {1, 2, 1}, {3, 4, 3}, {0, 5, 6}});
  computeMeshNormals(meshStore, 200);
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(sameBytes({meshStore.faceNormals[f]}, {{0, 0, 0}})) << "face " << f;
  for (int v = 0; v < 8; ++v) EXPECT_TRUE(sameBytes({meshStore.vertexNormals[v]}, {{0, 0, 0}})) << "vertex " << v;
}

// ------------------------------------------------------------ random meshes

struct RandomCase {
  const char* name;
  uint32_t seed;
  RandomMeshShape shape;
  int threshold;  // computeMeshNormals threshold: picks calling thread or workers
};
// Test listings show the case by its name.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class RandomNormalsTest : public NormalsTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomNormalsTest, MatchesReferenceBitForBit) {
  const RandomCase& c = GetParam();
  installRandomMesh(c.seed, c.shape);
  computeMeshNormals(meshStore, c.threshold);
  std::vector<Vec3> wantFaces = referenceFaceNormals();
  std::vector<Vec3> gotFaces = faceNormalsNow();
  ASSERT_TRUE(sameBytes(gotFaces, wantFaces)) << firstDifference(gotFaces, wantFaces);
  std::vector<Vec3> wantVertices = referenceVertexNormals(meshStore.faceNormals);
  std::vector<Vec3> gotVertices = vertexNormalsNow();
  ASSERT_TRUE(sameBytes(gotVertices, wantVertices)) << firstDifference(gotVertices, wantVertices);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, RandomNormalsTest,
    ::testing::Values(
        RandomCase{"tiny_calling_thread", 1, {5, 7, 5}, 200},
        RandomCase{"faces199_calling_thread", 2, {150, 199, 150}, 200},
        RandomCase{"faces200_workers", 3, {150, 200, 150}, 200},
        RandomCase{"vertices203_workers", 4, {203, 400, 203}, 200},
        RandomCase{"unused_vertices_workers", 5, {900, 1500, 600}, 200},
        RandomCase{"dense_reuse_workers", 6, {40, 3000, 40}, 1},
        RandomCase{"larger_workers", 7, {3000, 6000, 3000}, 200},
        RandomCase{"larger_calling_thread", 7, {3000, 6000, 3000}, 1 << 30}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

TEST_F(NormalsTest, CallingThreadAndWorkersGiveTheSameBytes) {
  // 200 faces and 203 vertices: a threshold of 204 keeps both passes on the
  // calling thread, 200 puts both on workers, 201 only the vertex pass.
  installRandomMesh(11, {203, 200, 203});
  computeMeshNormals(meshStore, 204);
  std::vector<Vec3> singleFaces = faceNormalsNow(), singleVertices = vertexNormalsNow();
  memset(meshStore.faceNormals, 0, (size_t)meshStore.faceCount * sizeof(Vec3));
  memset(meshStore.vertexNormals, 0, (size_t)meshStore.vertexCount * sizeof(Vec3));
  computeMeshNormals(meshStore, 200);
  EXPECT_TRUE(sameBytes(faceNormalsNow(), singleFaces));
  EXPECT_TRUE(sameBytes(vertexNormalsNow(), singleVertices));
  // Faces on the calling thread, vertices on workers.
  memset(meshStore.vertexNormals, 0, (size_t)meshStore.vertexCount * sizeof(Vec3));
  computeMeshNormals(meshStore, 201);
  EXPECT_TRUE(sameBytes(vertexNormalsNow(), singleVertices));
}

// Each job writes exactly its quarter: with 203 records, workers 0..2 take
// 50 each and worker 3 the last 53. Records outside the job's range keep a
// marker pattern.
TEST_F(NormalsTest, EachJobWritesOnlyItsRange) {
  installRandomMesh(12, {203, 203, 203});
  computeMeshNormals(meshStore, 1 << 30);
  std::vector<Vec3> wholeFaces = faceNormalsNow(), wholeVertices = vertexNormalsNow();
  const int32_t ranges[4][2] = {{0, 50}, {50, 100}, {100, 150}, {150, 203}};
  const uint8_t marker = 0xA5;
  for (int job = 0; job < 4; ++job) {
    // Face normals must be whole while one vertex job runs.
    memcpy(meshStore.faceNormals, wholeFaces.data(), wholeFaces.size() * sizeof(Vec3));
    memset(meshStore.vertexNormals, marker, (size_t)meshStore.vertexCount * sizeof(Vec3));
    computeVertexNormals(meshStore, job);
    memset(meshStore.faceNormals, marker, (size_t)meshStore.faceCount * sizeof(Vec3));
    computeFaceNormals(meshStore, job);
    for (int32_t i = 0; i < 203; ++i) {
      bool inside = i >= ranges[job][0] && i < ranges[job][1];
      Vec3 markerRecord;
      memset(&markerRecord, marker, sizeof markerRecord);
      Vec3 wantFace = inside ? wholeFaces[i] : markerRecord;
      Vec3 wantVertex = inside ? wholeVertices[i] : markerRecord;
      ASSERT_EQ(memcmp(&meshStore.faceNormals[i], &wantFace, sizeof(Vec3)), 0) << "job " << job << " face " << i;
      ASSERT_EQ(memcmp(&meshStore.vertexNormals[i], &wantVertex, sizeof(Vec3)), 0) << "job " << job << " vertex " << i;
    }
  }
}

TEST_F(NormalsTest, WithoutWorkingMemoryVertexNormalsAreTheSame) {
  // More vertices than one fallback block holds, so the block loop runs
  // several passes.
  installRandomMesh(13, {10000, 12000, 10000});
  computeMeshNormals(meshStore, 1 << 30);
  std::vector<Vec3> want = vertexNormalsNow();
  memset(meshStore.vertexNormals, 0, (size_t)meshStore.vertexCount * sizeof(Vec3));
  pageAllocFailAfter(1);
  computeVertexNormals(meshStore, wholeMesh);
  // The hook has fired: the next allocation works again.
  void* probe = pageAlloc(1);
  EXPECT_NE(probe, nullptr);
  pageFree(probe, 1);
  pageAllocFailAfter(0);
  std::vector<Vec3> got = vertexNormalsNow();
  EXPECT_TRUE(sameBytes(got, want)) << firstDifference(got, want);
}

}  // namespace
