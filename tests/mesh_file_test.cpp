// Choosing the start-up mesh file, building the mesh from its kept bytes, and
// loading a further 3DS file as a replacement or a merge, through the
// headless file chooser. Every failure must leave the mesh and the kept file
// exactly as they were.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/read_3ds.h"
#include "platform/platform.h"
#include "tests/chunk_builder_3ds.h"
#include "tests/test_support.h"

using namespace chunk3ds;

namespace {

using Point = std::array<float, 3>;
using Triangle = std::array<int32_t, 3>;

// Turns the raw array into values that whole lists can compare with ==. The comparison is exact,
// so a test using it asks for the very same floats, not for near ones. A count of 0 gives an empty
// list without reading v.
std::vector<Point> points(const Vec3* v, int32_t count) {
  std::vector<Point> out;
  for (int32_t i = 0; i < count; i++) out.push_back({v[i].x, v[i].y, v[i].z});
  return out;
}
std::vector<Triangle> triangles(const Face* f, int32_t count) {
  std::vector<Triangle> out;
  for (int32_t i = 0; i < count; i++) out.push_back({f[i].a, f[i].b, f[i].c});
  return out;
}

// The positions as fitMeshToUnitCube leaves them (room for its 16-byte loads).
std::vector<Point> fitted(std::vector<Vec3> v) {
  // The count is taken before the resize below, so the two added elements are neither fitted nor
  // returned. The list came in by value, so the caller's copy stays unfitted.
  int32_t count = (int32_t)v.size();
  v.resize(v.size() + 2);
  fitMeshToUnitCube(v.data(), count);
  return points(v.data(), count);
}

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A 3DS file of two objects with random positions and faces.
struct TestFile {
  // Both objects' vertices in file order, as written and not fitted.
  std::vector<Vec3> positions;
  std::vector<Triangle> faces;  // as one mesh
  // The bytes of the whole file, which tests write to disk or spoil first.
  Bytes image;
};

// The same arguments give the same file within one build, so a failure can be repeated. Both
// vertex counts must be at least 1, since they are divisors below, and small enough for 16-bit
// indices. A face may name one vertex twice, and the tests expect such faces to be kept.
TestFile makeFile(uint32_t seed, int firstVertices, int secondVertices, int facesEach) {
  std::mt19937 random(seed);
  // The range reaches well past a unit cube, so positions as read and positions after fitting
  // cannot be mistaken for each other.
  std::uniform_real_distribution<float> coordinate(-3.0f, 5.0f);
  TestFile out;
  Bytes objects;
  int base = 0;
  for (int count : {firstVertices, secondVertices}) {
    std::vector<Vec3> v(count);
    for (Vec3& p : v) p = {coordinate(random), coordinate(random), coordinate(random)};
    std::vector<FaceRecord> f(facesEach);
    for (FaceRecord& r : f) {
      r = {(uint16_t)(random() % count), (uint16_t)(random() % count), (uint16_t)(random() % count), 7};
      // The file numbers each object's vertices from 0, while the expected faces count through
      // both objects. With 30 and 20 vertices, index 4 of the second object becomes 34. The fourth
      // field of the record is left out, so no test compares it.
      out.faces.push_back({base + r.a, base + r.b, base + r.c});
    }
    out.positions.insert(out.positions.end(), v.begin(), v.end());
    Bytes o = meshObject("Part", v, f);
    objects.insert(objects.end(), o.begin(), o.end());
    base += count;
  }
  // The material block comes before the objects, so each of these files also makes the reader get
  // past a chunk that adds no vertices or faces.
  out.image = file({materialBlock(), objects});
  return out;
}

// Everything a failed choice or load must leave as it was.
struct State {
  int32_t vertices, faces;
  // The addresses are kept as well as the contents: a failed load that moved the mesh to new
  // arrays and copied it back would pass on values alone.
  Vec3* positionArray;
  Face* faceArray;
  std::vector<Point> positions;
  std::vector<Triangle> faceValues;
  uint8_t* fileData;
  size_t fileSize;
  MeshFileKind kind;
  // A copy of the bytes, because an unchanged pointer and size would not show a buffer that was
  // overwritten in place.
  std::string fileBytes;
};

// Needs a kept file and a current mesh, which SetUp provides before each test body runs.
State currentState() {
  // The values go in by position, so their order must follow the members of State.
  State s{meshStore.vertexCount, meshStore.faceCount, meshStore.vertexPositions, meshStore.faceVertices, points(meshStore.vertexPositions, meshStore.vertexCount),
          triangles(meshStore.faceVertices, meshStore.faceCount), meshFiles.loaded.data, meshFiles.loaded.size, meshFiles.loaded.kind,
          std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size)};
  return s;
}

// Uses EXPECT throughout, so one run reports every part that changed and the caller goes on to its
// next case.
void expectUnchanged(const State& before) {
  State now = currentState();
  EXPECT_EQ(now.vertices, before.vertices);
  EXPECT_EQ(now.faces, before.faces);
  EXPECT_EQ(now.positionArray, before.positionArray);
  EXPECT_EQ(now.faceArray, before.faceArray);
  EXPECT_EQ(now.positions, before.positions);
  EXPECT_EQ(now.faceValues, before.faceValues);
  EXPECT_EQ(now.fileData, before.fileData);
  EXPECT_EQ(now.fileSize, before.fileSize);
  EXPECT_EQ(now.kind, before.kind);
  EXPECT_EQ(now.fileBytes, before.fileBytes);
}

class MeshFileTest : public testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    PlatformOptions options;
    options.headless = true;
    int width = 0, height = 0;
    ASSERT_TRUE(platformInit(options, &width, &height));
    dir = makeTempDir("meshfile");
    ASSERT_FALSE(dir.empty());
    // Zero turns the forced allocation failure off, so the set-up below cannot fail because of a
    // count left from before.
    pageAllocFailAfter(0);
    // A known start-up file and mesh for every test.
    startFile = makeFile(1, 8, 4, 6);
    std::string path = write("start.3ds", startFile.image);
    platformQueueChooserAnswer(path.c_str());
    ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
    // Choosing and building are separate steps: the choice keeps the file's bytes, and this call
    // makes the mesh from them. The start mesh has 8 + 4 = 12 vertices and 2 * 6 = 12 faces.
    ASSERT_TRUE(buildMeshFromFileData(meshStore));
  }
  void TearDown() override {
    pageAllocFailAfter(0);
    platformShutdown();
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    writeFileBytes(path, asString(bytes));
    return path;
  }

  // Replaces the current mesh by a random one of the given size.
  void installRandomMesh(uint32_t seed, int vertices, int faces) {
    std::vector<Vec3> p;
    std::vector<Face> f;
    makeRandomMesh(seed, vertices, faces, &p, &f);
    installTestMesh(p, f);
  }

  std::string dir;
  // Kept for the failure tests, which shorten the length in its image to get a file that is wrong
  // in just that one respect.
  TestFile startFile;
};

TEST_F(MeshFileTest, StartupChoiceKeepsTheFileAndBuildsTheMesh) {
  // Gives 30 + 20 = 50 vertices and 2 * 40 = 80 faces, unlike the 12 and 12 of the start mesh, so
  // a mesh left over from SetUp cannot pass.
  TestFile f = makeFile(2, 30, 20, 40);
  std::string path = write("chosen.3ds", f.image);
  platformQueueChooserAnswer(path.c_str());
  ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
  EXPECT_EQ(meshFiles.loaded.kind, threeDs);
  EXPECT_EQ(std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size), asString(f.image));
  EXPECT_STREQ(meshFiles.dialog.path, path.c_str());

  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  EXPECT_EQ(meshStore.vertexCount, 50);
  EXPECT_EQ(meshStore.faceCount, 80);
  // The start-up build leaves positions as read, whereas loadMeshFile fits them to the unit cube.
  EXPECT_EQ(points(meshStore.vertexPositions, meshStore.vertexCount), points(f.positions.data(), 50));
  EXPECT_EQ(triangles(meshStore.faceVertices, meshStore.faceCount), f.faces);
  // The derived arrays exist for the new counts.
  EXPECT_NE(meshStore.faceNormals, nullptr);
  EXPECT_NE(meshStore.viewVertexPositions, nullptr);
  EXPECT_NE(meshStore.vertexTexCoords, nullptr);
}

// The choice reads the mesh at once: a whole ASC text is taken (by its
// content, whatever its name) and kept; counts without their lists are not.
TEST_F(MeshFileTest, StartupChoiceReadsAscTexts) {
  std::string text =
      "Named Object: \"Object01\"\r\nTri-mesh, Vertices: 3 Faces: 1\r\nVertex list:\r\n"
      "Vertex 0: X:-1.5 Y:0.25 Z:2\r\nVertex 1: X:1 Y:0 Z:0\r\nVertex 2: X:0 Y:1 Z:0\r\n"
      "Face list:\r\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n";
  std::string path = dir + "/object.txt";
  writeFileBytes(path, text);
  platformQueueChooserAnswer(path.c_str());
  ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
  EXPECT_EQ(meshFiles.loaded.kind, asc);
  EXPECT_EQ(std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size), text);
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  EXPECT_EQ(meshStore.vertexCount, 3);
  EXPECT_EQ(meshStore.faceCount, 1);

  std::string countsOnly = dir + "/counts.asc";
  writeFileBytes(countsOnly, "Named Object: \"Object01\"\r\nTri-mesh, Vertices: 3 Faces: 1\r\n");
  platformQueueChooserAnswer(countsOnly.c_str());
  std::string reason;
  // Keeps whatever the failing choice prints out of the test log. The captured text is dropped,
  // and only the reason string is checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(chooseStartupMeshFile(&reason), startupMeshFileUnreadable);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reason, "not a mesh file: ASC text without a count line and whole vertex and face lists");
  EXPECT_EQ(std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size), text);
}

TEST_F(MeshFileTest, StartupFailuresKeepTheFileThatWasKept) {
  Bytes noVertices = file({materialBlock(), cameraObject("Camera01")});
  Bytes badLength = withLength(startFile.image, (uint32_t)startFile.image.size() - 1);
  // The case depends on index 4 lying past the last vertex that squareVertices gives.
  Bytes badIndex = file({meshObject("Square", squareVertices(), {{0, 1, 4, 0}})});
  struct Case {
    const char* what;
    std::string answer;
    StartupMeshFileResult result;
  } cases[] = {
      {"cancel", "", startupMeshFileCancelled},
      {"a missing file", dir + "/missing.3ds", startupMeshFileUnreadable},
      {"a directory", dir, startupMeshFileUnreadable},
      {"a main-chunk length one short", write("short.3ds", badLength), startupMeshFileUnreadable},
      {"a face index out of range", write("index.3ds", badIndex), startupMeshFileUnreadable},
      {"no mesh object", write("camera.3ds", noVertices), startupMeshFileUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, because the build at the end of the previous round may have
    // replaced the arrays.
    State before = currentState();
    platformQueueChooserAnswer(c.answer.c_str());
    EXPECT_EQ(chooseStartupMeshFile(), c.result);
    expectUnchanged(before);
    // Beyond being equal byte for byte, the kept file must still build a mesh after the failed
    // choice.
    EXPECT_TRUE(buildMeshFromFileData(meshStore));
  }
}

TEST_F(MeshFileTest, MergeAddsTheFileAfterTheCurrentMesh) {
  installRandomMesh(3, 500, 700);
  // Copied before the load, since merging fits the old vertices too and their original values
  // would be gone.
  std::vector<Vec3> oldPositions(meshStore.vertexPositions, meshStore.vertexPositions + 500);
  std::vector<Triangle> oldFaces = triangles(meshStore.faceVertices, 700);
  TestFile f = makeFile(4, 60, 40, 90);
  std::string path = write("merge.3ds", f.image);

  platformQueueChooserAnswer(path.c_str());
  MeshFileAdded added = loadMeshFile(meshStore, meshLoadMerge);
  // The result counts only what the file added, 60 + 40 vertices and 2 * 90 faces, not the new
  // totals.
  EXPECT_EQ(added.vertices, 100);
  EXPECT_EQ(added.faces, 180);
  ASSERT_EQ(meshStore.vertexCount, 600);
  ASSERT_EQ(meshStore.faceCount, 880);

  // Both parts fitted to the unit cube on their own, the old one first.
  std::vector<Point> all = points(meshStore.vertexPositions, 600);
  EXPECT_EQ(std::vector<Point>(all.begin(), all.begin() + 500), fitted(oldPositions));
  EXPECT_EQ(std::vector<Point>(all.begin() + 500, all.end()), fitted(f.positions));
  std::vector<Triangle> faces = triangles(meshStore.faceVertices, 880);
  EXPECT_EQ(std::vector<Triangle>(faces.begin(), faces.begin() + 700), oldFaces);
  for (size_t i = 0; i < f.faces.size(); i++) {
    const Triangle& t = faces[700 + i];
    for (int k = 0; k < 3; k++) {
      // The file's faces move up by the 500 vertices already there: index 99, the last in the
      // file, becomes 599. The offset between the file's own two objects is already in f.faces.
      ASSERT_EQ(t[k], f.faces[i][k] + 500);
      ASSERT_GE(t[k], 500);
      ASSERT_LT(t[k], 600);
    }
  }
  // The loaded file is now the kept one; the derived arrays fit the new counts.
  EXPECT_EQ(meshFiles.loaded.kind, threeDs);
  EXPECT_EQ(std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size), asString(f.image));
  EXPECT_NE(meshStore.edgeList, nullptr);
  EXPECT_NE(meshStore.viewFaceNormals, nullptr);
}

TEST_F(MeshFileTest, ReplaceTakesTheFileAlone) {
  installRandomMesh(5, 500, 700);
  TestFile f = makeFile(6, 70, 30, 50);
  std::string path = write("replace.3ds", f.image);
  platformQueueChooserAnswer(path.c_str());
  MeshFileAdded added = loadMeshFile(meshStore, meshLoadReplace);
  EXPECT_EQ(added.vertices, 100);
  EXPECT_EQ(added.faces, 100);
  ASSERT_EQ(meshStore.vertexCount, 100);
  ASSERT_EQ(meshStore.faceCount, 100);
  EXPECT_EQ(points(meshStore.vertexPositions, 100), fitted(f.positions));
  EXPECT_EQ(triangles(meshStore.faceVertices, 100), f.faces);
  EXPECT_EQ(std::string((const char*)meshFiles.loaded.data, meshFiles.loaded.size), asString(f.image));
  // The kept file now rebuilds the replaced mesh (unfitted, as read).
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  EXPECT_EQ(points(meshStore.vertexPositions, 100), points(f.positions.data(), 100));
}

TEST_F(MeshFileTest, FailedLoadsLeaveEverythingAsItWas) {
  installRandomMesh(7, 500, 700);
  std::mt19937 random(8);
  Bytes noise(3000);
  for (uint8_t& b : noise) b = (uint8_t)random();
  // The header is the 3DS main chunk id 0x4D4D and a four-byte length, set to 3000 + 6 = 3006 to
  // match the file size. The load therefore has to fail on the noise, not on the header.
  Bytes noiseWithHeader = withLength(cat({Bytes{0x4D, 0x4D, 0, 0, 0, 0}, noise}), (uint32_t)noise.size() + 6);
  struct Case {
    const char* what;
    std::string answer;
  } cases[] = {
      {"cancel", ""},
      {"random bytes", write("noise.3ds", noise)},
      {"random bytes behind a main chunk", write("noise2.3ds", noiseWithHeader)},
      {"an empty file", write("empty.3ds", {})},
      {"a missing file", dir + "/missing.3ds"},
      {"an ASC file", write("object.asc", Bytes{'V', 'e', 'r', 't', 'e', 'x'})},
      {"a file without a mesh", write("camera.3ds", file({cameraObject("Camera01")}))},
      {"a main-chunk length one short",
       write("short.3ds", withLength(startFile.image, (uint32_t)startFile.image.size() - 1))},
  };
  for (MeshLoadMode mode : {meshLoadMerge, meshLoadReplace}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (mode == meshLoadMerge ? " (merge)" : " (replace)"));
      // Both modes run through the same cases without a reset in between, which works because each
      // failed load has to leave the mesh of 500 vertices standing.
      State before = currentState();
      platformQueueChooserAnswer(c.answer.c_str());
      MeshFileAdded added = loadMeshFile(meshStore, mode);
      EXPECT_EQ(added.vertices, 0);
      EXPECT_EQ(added.faces, 0);
      expectUnchanged(before);
    }
  }
}

TEST_F(MeshFileTest, AllocationFailureAtAnyStepLeavesEverythingAsItWas) {
  installRandomMesh(9, 500, 700);
  TestFile f = makeFile(10, 60, 40, 90);
  std::string path = write("merge.3ds", f.image);
  bool loaded = false;
  int failures = 0;
  // Each round lets the load get one step further before an allocation fails, until one load
  // succeeds. The bound of 30 ends the loop if none does.
  for (int n = 1; n <= 30 && !loaded; n++) {
    SCOPED_TRACE(n);
    State before = currentState();
    platformQueueChooserAnswer(path.c_str());
    pageAllocFailAfter(n);
    MeshFileAdded added = loadMeshFile(meshStore, meshLoadMerge);
    // Turned off straight after the load, so the checks and the next round's preparations run with
    // normal allocation.
    pageAllocFailAfter(0);
    // The file has 100 vertices, so zero added can only mean a failed load.
    if (added.vertices == 0) {
      failures++;
      expectUnchanged(before);
      // The derived arrays are there for the counts that stand.
      EXPECT_NE(meshStore.edgeList, nullptr);
      EXPECT_NE(meshStore.vertexTexCoords, nullptr);
      continue;
    }
    loaded = true;
    EXPECT_EQ(added.vertices, 100);
    // Exactly 500 + 100, so none of the failed rounds before left a partly merged mesh behind.
    EXPECT_EQ(meshStore.vertexCount, 600);
  }
  EXPECT_TRUE(loaded);
  // At least the file read, the two geometry arrays and the seven derived
  // arrays were each made to fail once.
  EXPECT_GE(failures, 10);
}

}  // namespace
