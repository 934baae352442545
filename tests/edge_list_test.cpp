// The edge table, checked against a plain spread / orient / insertion sort /
// count / compact (kept here as the reference) on hand-made and random
// meshes, byte for byte, and for its handling of the array it replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

std::vector<Edge> referenceEdgeList(const std::vector<Face>& faces) {
  // Spread and orient.
  std::vector<Edge> work;
  for (const Face& f : faces) {
    work.push_back({f.a, f.b});
    work.push_back({f.b, f.c});
    work.push_back({f.c, f.a});
  }
  for (Edge& e : work)
    if (e.lower > e.higher) std::swap(e.lower, e.higher);
  // Stable insertion sort by the lower index.
  for (size_t i = 1; i < work.size(); ++i) {
    if (work[i].lower >= work[i - 1].lower) continue;
    Edge record = work[i];
    size_t j = i;
    while (j > 0 && work[j - 1].lower > record.lower) {
      work[j] = work[j - 1];
      --j;
    }
    work[j] = record;
  }
  // Each run of equal lower index by the higher index.
  for (size_t start = 0, end; start < work.size(); start = end) {
    end = start + 1;
    while (end < work.size() && work[end].lower == work[start].lower) ++end;
    for (size_t i = start + 1; i < end; ++i) {
      if (work[i].higher >= work[i - 1].higher) continue;
      Edge record = work[i];
      size_t j = i;
      while (j > start && work[j - 1].higher > record.higher) {
        work[j] = work[j - 1];
        --j;
      }
      work[j] = record;
    }
  }
  // Count and compact: a record counts when it differs from the next one;
  // the last one always counts.
  std::vector<Edge> out;
  for (size_t i = 0; i < work.size(); ++i) {
    bool last = i + 1 == work.size();
    if (last || work[i].lower != work[i + 1].lower || work[i].higher != work[i + 1].higher)
      out.push_back(work[i]);
  }
  return out;
}

// ------------------------------------------------------------ meshes

class EdgeListTest : public MeshStoreTest {
 protected:

  // A store for the faces (vertexCount: one more than the largest index,
  // kept small for indices far apart: the table reads faces only).
  void setFaces(const std::vector<Face>& faces) {
    int32_t largest = 0;
    for (const Face& f : faces) largest = std::max({largest, f.a, f.b, f.c});
    installTestMesh(std::vector<Vec3>(largest < 1 << 20 ? largest + 1 : 1), faces);
  }

};

std::vector<Edge> tableNow() { return std::vector<Edge>(meshStore.edgeList, meshStore.edgeList + meshStore.edgeCount); }

bool sameBytes(const std::vector<Edge>& a, const std::vector<Edge>& b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Edge)) == 0);
}

std::string describe(const std::vector<Edge>& edges) {
  std::string s;
  for (size_t i = 0; i < edges.size() && i < 40; ++i) {
    s += '(';
    s += std::to_string(edges[i].lower);
    s += ',';
    s += std::to_string(edges[i].higher);
    s += ") ";
  }
  return s + (edges.size() > 40 ? "..." : "");
}

// Builds the table, stores the count as the mesh store's caller does, and
// checks the array it installed: the capacity for the face count, and zero
// bytes after the last record (up to the 3 x faceCount records it sorted in).
void buildAndCheckArray() {
  meshStore.edgeCount = buildEdgeList(meshStore);
  EXPECT_EQ(meshStore.edgeListCapacity, edgeListBytes(meshStore.faceCount));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(meshStore.edgeList);
  size_t used = (size_t)meshStore.edgeCount * sizeof(Edge), sorted = (size_t)meshStore.faceCount * 3 * sizeof(Edge);
  for (size_t i = used; i < sorted + 16; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// ------------------------------------------------------------ small cases

struct SmallCase {
  const char* name;
  std::vector<Face> faces;
  std::vector<Edge> edges;
};
// Test listings show the case by its name.
void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class SmallEdgeListTest : public EdgeListTest, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallEdgeListTest, GivesTheDistinctSortedEdges) {
  const SmallCase& c = GetParam();
  setFaces(c.faces);
  buildAndCheckArray();
  EXPECT_TRUE(sameBytes(tableNow(), c.edges)) << describe(tableNow());
  EXPECT_TRUE(sameBytes(referenceEdgeList(c.faces), c.edges)) << "reference: " << describe(referenceEdgeList(c.faces));
}

const std::vector<Face> tetrahedron = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
const std::vector<Edge> tetrahedronEdges = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallEdgeListTest,
    ::testing::Values(
        SmallCase{"one_triangle", {{0, 1, 2}}, {{0, 1}, {0, 2}, {1, 2}}},
        SmallCase{"two_triangles_sharing_an_edge",
                  {{0, 1, 2}, {2, 1, 3}},
                  {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}},
        SmallCase{"closed_tetrahedron", tetrahedron, tetrahedronEdges},
        SmallCase{"tetrahedron_with_deleted_face",
                  {{0, 1, 2}, {0, 3, 1}, {0, 0, 0}, {1, 3, 2}, {2, 3, 0}},
                  {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
        SmallCase{"only_deleted_faces", {{0, 0, 0}, {0, 0, 0}}, {{0, 0}}},
        SmallCase{"vertex_named_twice", {{4, 2, 4}}, {{2, 4}, {4, 4}}},
        // The spread gives (3, 9), (7, 9), (3, 7), (1, 2), (1, 2), (1, 1):
        // the run of lower index 3 comes out of order and the last run has
        // one record.
        SmallCase{"short_runs_out_of_order",
                  {{3, 9, 7}, {1, 2, 1}},
                  {{1, 1}, {1, 2}, {3, 7}, {3, 9}, {7, 9}}},
        // Indices that do not start at 0 and far-apart ones (the full
        // 31-bit range).
        SmallCase{"indices_far_apart",
                  {{INT32_MAX, 5, 70000}, {5, INT32_MAX, 1}},
                  {{1, 5}, {1, INT32_MAX}, {5, 70000}, {5, INT32_MAX}, {70000, INT32_MAX}}},
        SmallCase{"no_faces", {}, {}}),
    [](const ::testing::TestParamInfo<SmallCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ random meshes

struct RandomCase {
  const char* name;
  uint32_t seed;
  int32_t faces;
  int32_t firstIndex;  // faces name vertices firstIndex .. firstIndex + span - 1
  int32_t span;
  bool gridLike;  // faces of a strip in file order instead of random faces
};
// Test listings show the case by its name.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

// Random faces (with deleted and repeated-corner faces mixed in), or a grid
// of quads listed in file order, whose edges are nearly sorted already.
std::vector<Face> randomFaces(const RandomCase& c) {
  std::mt19937 random(c.seed);
  std::vector<Face> faces;
  if (c.gridLike) {
    int32_t columns = 37;
    for (int32_t q = 0; (int32_t)faces.size() + 2 <= c.faces; ++q) {
      int32_t row = q / (columns - 1), column = q % (columns - 1);
      int32_t v = c.firstIndex + row * columns + column;
      faces.push_back({v, v + 1, v + columns});
      faces.push_back({v + 1, v + columns + 1, v + columns});
    }
    return faces;
  }
  std::uniform_int_distribution<int32_t> vertex(c.firstIndex, c.firstIndex + c.span - 1);
  for (int32_t f = 0; f < c.faces; ++f) {
    Face face = {vertex(random), vertex(random), vertex(random)};
    switch (random() % 16) {
      case 0:  // deleted in place; left out when the indices must start above 0
        if (c.firstIndex == 0) face = {0, 0, 0};
        break;
      case 1: face.c = face.a; break;
      default: break;
    }
    faces.push_back(face);
  }
  return faces;
}

class RandomEdgeListTest : public EdgeListTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomEdgeListTest, MatchesReferenceBitForBit) {
  std::vector<Face> faces = randomFaces(GetParam());
  setFaces(faces);
  buildAndCheckArray();
  std::vector<Edge> want = referenceEdgeList(faces);
  ASSERT_EQ(meshStore.edgeCount, (int32_t)want.size());
  EXPECT_TRUE(sameBytes(tableNow(), want)) << describe(tableNow()) << "\nwant " << describe(want);
  // The faces are only read.
  EXPECT_EQ(memcmp(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face)), 0);
}

// The spans give index widths that need one to four sort passes, both odd
// and even numbers of them, and a mesh whose vertices all share one index.
INSTANTIATE_TEST_SUITE_P(
    Meshes, RandomEdgeListTest,
    ::testing::Values(RandomCase{"one_vertex", 1, 50, 0, 1, false},
                      RandomCase{"span_20", 2, 400, 0, 20, false},
                      RandomCase{"span_40", 3, 600, 0, 40, false},
                      RandomCase{"span_40_offset", 4, 600, 1000, 40, false},
                      RandomCase{"span_3000", 5, 5000, 0, 3000, false},
                      RandomCase{"span_40000", 6, 6000, 0, 40000, false},
                      RandomCase{"span_100000", 7, 6000, 17, 100000, false},
                      RandomCase{"grid_in_file_order", 8, 6000, 0, 0, true}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// Large enough for the worker split; the faces of a grid in file order and
// then shuffled with their corners rotated give the same table.
TEST_F(EdgeListTest, FaceOrderAndCornerRotationDoNotMatter) {
  for (bool grid : {true, false}) {
    std::vector<Face> faces = randomFaces({"", 21, 17000, 0, 9000, grid});
    setFaces(faces);
    buildAndCheckArray();
    std::vector<Edge> inFileOrder = tableNow();
    EXPECT_TRUE(sameBytes(inFileOrder, referenceEdgeList(faces))) << (grid ? "grid" : "random");
    std::mt19937 random(22);
    std::shuffle(faces.begin(), faces.end(), random);
    for (Face& f : faces)
      if (random() % 2) f = {f.b, f.c, f.a};
    memcpy(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face));
    buildAndCheckArray();
    EXPECT_TRUE(sameBytes(tableNow(), inFileOrder)) << (grid ? "grid" : "random");
  }
}

// ------------------------------------------------------------ the replaced array

TEST_F(EdgeListTest, WorksWhenThePreviousArrayIsTooSmallOrMissing) {
  // A store sized for 10 faces, then 5000 faces installed: the previous
  // edgeList is smaller than the new table.
  setFaces(randomFaces({"", 31, 10, 0, 10, false}));
  std::vector<Face> faces = randomFaces({"", 32, 5000, 0, 3000, false});
  size_t bytes = faceVerticesBytes((int32_t)faces.size());
  Face* bigger = static_cast<Face*>(allocateMeshArray(bytes));
  ASSERT_NE(bigger, nullptr);
  memcpy(bigger, faces.data(), faces.size() * sizeof(Face));
  installGeometry(meshStore.vertexPositions, meshStore.vertexPositionsCapacity, bigger, bytes);
  meshStore.faceCount = (int32_t)faces.size();
  buildAndCheckArray();
  EXPECT_TRUE(sameBytes(tableNow(), referenceEdgeList(faces)));

  // And with no previous array at all.
  pageFree(meshStore.edgeList, meshStore.edgeListCapacity);
  meshStore.edgeList = nullptr;
  meshStore.edgeListCapacity = 0;
  buildAndCheckArray();
  EXPECT_TRUE(sameBytes(tableNow(), referenceEdgeList(faces)));
}

TEST_F(EdgeListTest, FailedAllocationKeepsThePreviousTable) {
  setFaces(tetrahedron);
  meshStore.edgeCount = buildEdgeList(meshStore);
  Edge* before = meshStore.edgeList;
  size_t capacityBefore = meshStore.edgeListCapacity;
  // New faces, then the final array (the first allocation) fails.
  std::vector<Face> faces = randomFaces({"", 41, 5000, 0, 3000, false});
  size_t bytes = faceVerticesBytes((int32_t)faces.size());
  Face* bigger = static_cast<Face*>(allocateMeshArray(bytes));
  ASSERT_NE(bigger, nullptr);
  memcpy(bigger, faces.data(), faces.size() * sizeof(Face));
  installGeometry(meshStore.vertexPositions, meshStore.vertexPositionsCapacity, bigger, bytes);
  meshStore.faceCount = (int32_t)faces.size();
  pageAllocFailAfter(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(buildEdgeList(meshStore), 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  pageAllocFailAfter(0);
  EXPECT_EQ(meshStore.edgeList, before);
  EXPECT_EQ(meshStore.edgeListCapacity, capacityBefore);
  EXPECT_EQ(meshStore.edgeCount, 6);
  EXPECT_TRUE(sameBytes(tableNow(), tetrahedronEdges));
}

// Without scratch memory for the bucket sorts (the second allocation) the
// table is still built, on the calling thread and on workers.
TEST_F(EdgeListTest, WithoutScratchMemoryTheTableIsTheSame) {
  for (int32_t count : {5000, 17000}) {
    std::vector<Face> faces = randomFaces({"", 51, count, 0, 3000, false});
    setFaces(faces);
    pageAllocFailAfter(2);
    testing::internal::CaptureStderr();
    buildAndCheckArray();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The hook has fired: the next allocation works again.
    void* probe = pageAlloc(1);
    EXPECT_NE(probe, nullptr);
    pageFree(probe, 1);
    pageAllocFailAfter(0);
    EXPECT_TRUE(sameBytes(tableNow(), referenceEdgeList(faces))) << count << " faces";
  }
}

}  // namespace
