// Chunk detection against a reference version of the breadth-first search
// that scans all faces from the seed on for every expanded face (kept here as
// the reference), byte for byte on random meshes rich in shared pairs,
// degenerate and duplicate faces; plus the named cases and memory failures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/detect_chunks.h"
#include "shell/editing_tools.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/status.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

struct ChunkResult {
  std::vector<uint32_t> labels;
  int32_t count;
};

ChunkResult referenceChunks(const std::vector<Face>& faces) {
  const int32_t n = (int32_t)faces.size();
  std::vector<uint32_t> label(n, 0);
  std::vector<uint8_t> seen(n, 0);
  std::vector<int32_t> queue(n);
  int32_t chunk = 0, seed = 0;
  auto neighbour = [&](const Face& e, const Face& g) {
    const int32_t ei[3] = {e.a, e.b, e.c};
    int bits = 0;
    for (int k = 0; k < 3; ++k)
      if (ei[k] == g.a || ei[k] == g.b || ei[k] == g.c) bits |= 1 << k;
    return bits == 3 || bits == 5 || bits == 6;
  };
  for (;;) {
    ++chunk;
    label[seed] = (uint32_t)chunk;
    seen[seed] = 1;
    int32_t head = 0, tail = 0;
    queue[tail++] = seed;
    while (head < tail) {
      const Face& e = faces[queue[head++]];
      for (int32_t g = seed; g < n; ++g) {
        if (seen[g] || !neighbour(e, faces[g])) continue;
        label[g] = (uint32_t)chunk;
        seen[g] = 1;
        queue[tail++] = g;
      }
    }
    seed = 0;
    while (seed < n && label[seed] != 0) ++seed;
    if (seed == n) break;
  }
  return {label, chunk};
}

// ------------------------------------------------------------ helpers

class ChunksTest : public testing::Test {
 protected:
  void SetUp() override { setUpTestScreen(); }
  void TearDown() override { releaseFaceChunkIds(analysis); }

  // Installs the faces over enough vertices and runs the detection.
  ChunkResult detect(const std::vector<Face>& faces) {
    int32_t largest = 0;
    for (const Face& f : faces) largest = std::max({largest, f.a, f.b, f.c});
    std::vector<Vec3> positions(largest + 1, Vec3{0, 0, 0});
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = {(float)i, (float)(i % 7), 0.5f};
    installTestMesh(positions, faces);
    releaseFaceChunkIds(analysis);
    int32_t count = detectChunks(meshStore, analysis);
    ChunkResult out{{}, count};
    if (analysis.faceChunkIds != nullptr) out.labels.assign(analysis.faceChunkIds, analysis.faceChunkIds + faces.size());
    return out;
  }

  void expectSameAsReference(const std::vector<Face>& faces, const std::string& what) {
    ChunkResult expected = referenceChunks(faces);
    ChunkResult got = detect(faces);
    ASSERT_EQ(got.count, expected.count) << what;
    ASSERT_EQ(got.labels.size(), expected.labels.size()) << what;
    EXPECT_EQ(memcmp(got.labels.data(), expected.labels.data(), expected.labels.size() * 4), 0) << what;
  }
};

// Faces over a small pool of vertices, so that many share pairs, with
// degenerate faces of every kind, duplicates and permutations of earlier
// faces, deleted faces and strips.
std::vector<Face> poolFaces(uint32_t seed, int count, int pool, int degenerateShare) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> vertex(0, pool - 1);
  std::vector<Face> faces;
  for (int i = 0; i < count; ++i) {
    int kind = (int)(random() % 100);
    Face f{vertex(random), vertex(random), vertex(random)};
    if (kind < degenerateShare) {
      switch (random() % 5) {
        case 0: f.b = f.a; break;
        case 1: f.c = f.b; break;
        case 2: f.c = f.a; break;
        case 3: f = {f.a, f.a, f.a}; break;
        default: f = {0, 0, 0}; break;
      }
    } else if (kind < degenerateShare + 15 && !faces.empty()) {
      Face g = faces[random() % faces.size()];
      f = (random() & 1) ? g : Face{g.b, g.a, g.c};  // duplicate or flipped copy
    } else if (kind < degenerateShare + 45 && !faces.empty()) {
      Face g = faces[random() % faces.size()];
      f = {g.b, g.c, vertex(random)};  // shares a pair with an earlier face
    }
    faces.push_back(f);
  }
  return faces;
}

// ------------------------------------------------------------ tests

TEST_F(ChunksTest, MatchesTheFullScanOnRandomMeshes) {
  struct Case {
    uint32_t seed;
    int faces, pool, degenerateShare;
  } cases[] = {
      {1, 50, 12, 10},   {2, 300, 60, 10},  {3, 300, 400, 5},   {4, 1000, 200, 20},
      {5, 1000, 2500, 0}, {6, 2000, 300, 40}, {7, 2000, 30, 10},  {8, 3000, 1500, 15},
      {9, 500, 8, 30},   {10, 1500, 5000, 50},
  };
  for (const Case& c : cases) {
    expectSameAsReference(poolFaces(c.seed, c.faces, c.pool, c.degenerateShare),
                          "seed " + std::to_string(c.seed));
  }
  // The shared random meshes (random corners, deleted and repeated-corner faces).
  for (uint32_t seed : {21u, 22u}) {
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    makeRandomMesh(seed, 150, 1200, &positions, &faces);
    expectSameAsReference(faces, "random mesh " + std::to_string(seed));
  }
}

// Two closed cubes, listed one after the other and interleaved.
TEST_F(ChunksTest, TwoCubesAreTwoChunksInAnyFaceOrder) {
  const Face cube[12] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                         {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}};
  std::vector<Face> sequential, interleaved;
  for (int copy = 0; copy < 2; ++copy)
    for (const Face& f : cube) sequential.push_back({f.a + 8 * copy, f.b + 8 * copy, f.c + 8 * copy});
  for (int i = 0; i < 12; ++i) {
    // chunk 1, chunk 2, chunk 1 ... and the second cube's faces reversed
    interleaved.push_back(cube[i]);
    const Face& g = cube[11 - i];
    interleaved.push_back({g.a + 8, g.b + 8, g.c + 8});
  }
  ChunkResult a = detect(sequential);
  EXPECT_EQ(a.count, 2);
  for (int f = 0; f < 24; ++f) EXPECT_EQ(a.labels[f], f < 12 ? 1 : 2) << f;
  ChunkResult b = detect(interleaved);
  EXPECT_EQ(b.count, 2);
  for (int f = 0; f < 24; ++f) EXPECT_EQ(b.labels[f], f % 2 == 0 ? 1 : 2) << f;
}

TEST_F(ChunksTest, NeighbourTestCases) {
  struct Case {
    const char* what;
    std::vector<Face> faces;
    std::vector<uint32_t> labels;
  } cases[] = {
      {"single face", {{0, 1, 2}}, {1}},
      {"shared vertex only", {{0, 1, 2}, {2, 3, 4}}, {1, 2}},
      {"shared edge", {{0, 1, 2}, {2, 1, 3}}, {1, 1}},
      {"duplicate alone", {{0, 1, 2}, {0, 1, 2}}, {1, 2}},
      {"flipped duplicate alone", {{0, 1, 2}, {1, 0, 2}}, {1, 2}},
      {"duplicate linked by a third face", {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}}, {1, 1, 1}},
      // A face with a repeated index reaches faces that hold the repeated
      // index but not the other one; the relation is not symmetric.
      {"full face first", {{1, 2, 3}, {1, 1, 2}}, {1, 1}},
      {"degenerate face first", {{1, 1, 2}, {1, 2, 3}}, {1, 2}},
      {"degenerate reaches by vertex", {{1, 1, 2}, {1, 5, 6}}, {1, 1}},
      {"all indices equal", {{4, 4, 4}, {4, 5, 6}, {4, 4, 4}}, {1, 2, 3}},
      {"interleaved", {{0, 1, 2}, {5, 6, 7}, {9, 9, 9}, {1, 2, 3}, {6, 7, 8}, {3, 2, 4}}, {1, 2, 3, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    ChunkResult got = detect(c.faces);
    EXPECT_EQ(got.labels, c.labels) << c.what;
    EXPECT_EQ(got.count, referenceChunks(c.faces).count) << c.what;
    EXPECT_EQ(got.labels, referenceChunks(c.faces).labels) << c.what;
  }
}

// Labels are 32 bits: 70,000 separate triangles are 70,000 chunks, face i in
// chunk i + 1, and deleting or inverting one chunk past 65,535 touches exactly
// its own face (a 16-bit label would wrap onto chunk 4464).
TEST_F(ChunksTest, SeventyThousandSeparateTrianglesAreAsManyChunks) {
  constexpr int32_t n = 70000;
  std::vector<Face> faces;
  for (int32_t i = 0; i < n; ++i) faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  ChunkResult got = detect(faces);
  ASSERT_EQ(got.count, n);
  for (int32_t f = 0; f < n; ++f) ASSERT_EQ(got.labels[f], (uint32_t)f + 1) << f;
  deleteChunk(69999);
  invertChunk(70000);
  for (int32_t f = 0; f < n; ++f) {
    const Face& g = meshStore.faceVertices[f];
    const Face expected = f == 69998 ? Face{0, 0, 0} : f == 69999 ? Face{3 * f + 1, 3 * f, 3 * f + 2} : faces[f];
    ASSERT_TRUE(g.a == expected.a && g.b == expected.b && g.c == expected.c) << f;
  }
}

// Chunks that grow across label 65536 keep their faces together.
TEST_F(ChunksTest, ChunksPastTheSixteenBitRangeStayWhole) {
  std::vector<Face> faces;
  for (int32_t i = 0; i < 65535; ++i) faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  const int32_t base = 3 * 65535;
  faces.push_back({base, base + 1, base + 2});
  faces.push_back({base + 10, base + 11, base + 12});
  faces.push_back({base + 2, base + 1, base + 3});
  faces.push_back({base + 2, base + 3, base + 4});
  ChunkResult got = detect(faces);
  EXPECT_EQ(got.count, 65537);
  EXPECT_EQ(got.labels[65534], 65535u);
  for (int32_t f : {65535, 65537, 65538}) EXPECT_EQ(got.labels[f], 65536u) << f;
  EXPECT_EQ(got.labels[65536], 65537u);
}

TEST_F(ChunksTest, ShowsItsProgressText) {
  detect({{0, 1, 2}});
  std::vector<uint32_t> after(statusBuffer, statusBuffer + 500 * 30);
  showStatus("Chunks detecting ..");
  clearStatus();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), statusBuffer));
}

// Every allocation in turn fails: "Memory fail." once, no labels, the mesh
// untouched; the following run succeeds.
TEST_F(ChunksTest, MemoryFailureKeepsNothing) {
  std::vector<Face> faces = poolFaces(31, 400, 50, 20);
  ChunkResult expected = referenceChunks(faces);
  detect(faces);
  std::vector<Face> before(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  for (int failing = 1;; ++failing) {
    releaseFaceChunkIds(analysis);
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    int32_t count = detectChunks(meshStore, analysis);
    std::string messages = testing::internal::GetCapturedStderr();
    pageAllocFailAfter(0);
    EXPECT_EQ(memcmp(before.data(), meshStore.faceVertices, before.size() * sizeof(Face)), 0);
    if (messages.empty()) {
      EXPECT_GT(failing, 5);  // labels, flags, queue and the indexes were all asked for
      ASSERT_NE(analysis.faceChunkIds, nullptr);
      EXPECT_EQ(count, expected.count);
      EXPECT_EQ(memcmp(analysis.faceChunkIds, expected.labels.data(), faces.size() * 4), 0);
      break;
    }
    EXPECT_EQ(messages, "message: Memory fail.\n") << failing;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(analysis.faceChunkIds, nullptr);
  }
}

}  // namespace
