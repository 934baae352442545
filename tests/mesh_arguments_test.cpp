// The repairs, the chunk detection, front cropping, the object builders,
// the builders of the derived arrays and the frame work on the records they
// are given: run on a second store while meshStore holds another mesh, each
// gives exactly what it gives on meshStore (the same mesh, the same
// picture), and leaves meshStore (and, for the chunk detection, the global
// analysis record) as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/bezier_state.h"
#include "mesh/builtin_objects.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_writers.h"
#include "mesh/mesh_store.h"
#include "meshops/bezier_surface.h"
#include "meshops/detect_chunks.h"
#include "meshops/edge_list.h"
#include "meshops/face_removal.h"
#include "meshops/make_displacement.h"
#include "meshops/normals.h"
#include "meshops/object_actions.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/remove_redundant_vertices.h"
#include "meshops/texcoords.h"
#include "meshops/triangulate.h"
#include "render/crop_front.h"
#include "render/frame_driver.h"
#include "render/remove_inside_faces.h"
#include "render/render_modes.h"
#include "render/screen.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "shell/long_pipe.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// What an operation leaves: counts and the position and face bytes.
struct MeshBytes {
  int32_t vertexCount, faceCount;
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  bool operator==(const MeshBytes& o) const {
    return vertexCount == o.vertexCount && faceCount == o.faceCount &&
           std::memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(Vec3)) == 0 &&
           std::memcmp(faces.data(), o.faces.data(), faces.size() * sizeof(Face)) == 0;
  }
};

MeshBytes bytesOf(const MeshStore& mesh) {
  return {mesh.vertexCount, mesh.faceCount,
          std::vector<Vec3>(mesh.vertexPositions, mesh.vertexPositions + mesh.vertexCount),
          std::vector<Face>(mesh.faceVertices, mesh.faceVertices + mesh.faceCount)};
}

// The last frame's view of the current mesh: positions about the viewport
// centre and the rotated normals.
void setFrameView() {
  buildRotationMatrix(40, 90, 0, viewTransform.viewMatrix);
  scaleMatrix3(viewTransform.viewMatrix, screen.viewHeight * 0.4f);
  transformPoints(meshStore.vertexPositions, meshStore.viewVertexPositions, meshStore.vertexCount, viewTransform.viewMatrix);
  transformPoints(meshStore.vertexNormals, meshStore.viewVertexNormals, meshStore.vertexCount, viewTransform.viewMatrix);
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    meshStore.viewVertexPositions[v].x += (float)(screen.viewWidth / 2);
    meshStore.viewVertexPositions[v].y += (float)(screen.viewHeight / 2);
  }
}

// A prepared sphere with its left half subdivided, so it has the unused
// midpoints, T-junction cracks and close vertices the repairs work on, a few
// faces collapsed to (0, 0, 0), and its frame view.
void installSubdividedSphere() {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(1200, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  setFrameView();
  screen.targetCornerA[0] = 0.0f, screen.targetCornerA[1] = 0.0f;
  screen.targetCornerB[0] = screen.viewWidth * 0.5f, screen.targetCornerB[1] = (float)screen.viewHeight;
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  for (int32_t f : {5, 17, 40}) meshStore.faceVertices[f] = {0, 0, 0};
  ASSERT_TRUE(allocateMeshStore(keepGeometry));
  prepareMesh(meshStore, false, texProjectionSetting());
  setFrameView();
}

void installOtherMesh() {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeRandomMesh(77, 300, 500, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
}

class MeshArgumentsTest : public testing::Test {
 protected:
  void SetUp() override { setUpTestScreen(); }
  void TearDown() override {
    releaseFaceChunkIds(analysis);
    analysis.chunkCount = 0;
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};
  }
};

struct Operation {
  const char* name;
  void (*run)(MeshStore& mesh, MeshAnalysis& results);
  bool changesMesh;  // on this mesh, so the comparison sees it work (the chunks give labels)
};

const Operation operations[] = {
    {"weld by position", [](MeshStore& m, MeshAnalysis&) { removeRedundantVertices(m, 0.06f, false); }, true},
    {"weld with normal care", [](MeshStore& m, MeshAnalysis&) { removeRedundantVertices(m, 0.06f, true); }, true},
    {"unused vertices", [](MeshStore& m, MeshAnalysis&) { removeUnusedVertices(m); }, true},
    {"degenerate faces", [](MeshStore& m, MeshAnalysis&) { removeDegenerateFaces(m); }, true},
    {"cracks", [](MeshStore& m, MeshAnalysis&) { removeCracks(m); }, true},
    {"subdivision", [](MeshStore& m, MeshAnalysis&) { ASSERT_TRUE(triangulate(m, triangulateSetting())); }, true},
    {"displacement", [](MeshStore& m, MeshAnalysis&) { makeDisplacement(m, displacementSetting()); }, true},
    {"area clipping", [](MeshStore& m, MeshAnalysis&) { ASSERT_TRUE(clipFacesToArea(m, targetAreaSetting())); }, true},
    {"chunks", [](MeshStore& m, MeshAnalysis& a) { detectChunks(m, a); }, false},
    {"front cropping", [](MeshStore& m, MeshAnalysis&) { ASSERT_TRUE(cropFront(m, 2)); }, true},
};

TEST_F(MeshArgumentsTest, EachOperationWorksOnTheStoreItIsGiven) {
  for (uint32_t& texel : screen.texture) texel = 0x102030;
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // On meshStore: the expected result.
    installSubdividedSphere();
    const MeshBytes start = bytesOf(meshStore);
    MeshAnalysis expectedAnalysis;
    op.run(meshStore, expectedAnalysis);
    const MeshBytes expected = bytesOf(meshStore);
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};

    // The same mesh in a second store, another one in meshStore.
    installSubdividedSphere();
    MeshStore second = std::exchange(meshStore, MeshStore{});
    installOtherMesh();
    const MeshBytes other = bytesOf(meshStore);
    const Vec3* otherPositions = meshStore.vertexPositions;
    const Face* otherFaces = meshStore.faceVertices;
    MeshAnalysis results;
    op.run(second, results);

    EXPECT_TRUE(bytesOf(second) == expected);
    EXPECT_TRUE(bytesOf(meshStore) == other);
    EXPECT_EQ(meshStore.vertexPositions, otherPositions);
    EXPECT_EQ(meshStore.faceVertices, otherFaces);
    EXPECT_EQ(analysis.faceChunkIds, nullptr);
    EXPECT_EQ(analysis.chunkCount, 0);
    EXPECT_EQ(results.chunkCount, expectedAnalysis.chunkCount);
    if (!op.changesMesh) {
      EXPECT_GT(results.chunkCount, 0);
    }
    if (expectedAnalysis.faceChunkIds) {
      ASSERT_NE(results.faceChunkIds, nullptr);
      EXPECT_EQ(std::memcmp(results.faceChunkIds, expectedAnalysis.faceChunkIds, (size_t)expected.faceCount * 4), 0);
    }
    releaseFaceChunkIds(results);
    releaseFaceChunkIds(expectedAnalysis);
    if (op.changesMesh) {
      EXPECT_FALSE(expected == start);
    }

    releaseMeshStore(meshStoreWhole);
    meshStore = second;
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};
  }
}

// ------------------------------------------------------------ builders

// Everything a builder may write: counts, geometry and every derived array
// but the view arrays (which the frame writes), byte for byte.
struct StoreBytes {
  int32_t vertexCount, faceCount, edgeCount;
  std::string positions, faces, edges, faceNormals, vertexNormals, texCoords;
  bool operator==(const StoreBytes&) const = default;
};

template <typename T>
std::string bytesAt(const T* array, int32_t count) {
  return array ? std::string(reinterpret_cast<const char*>(array), sizeof(T) * (size_t)count) : std::string();
}

StoreBytes storeBytesOf(const MeshStore& m) {
  return {m.vertexCount,
          m.faceCount,
          m.edgeCount,
          bytesAt(m.vertexPositions, m.vertexCount),
          bytesAt(m.faceVertices, m.faceCount),
          bytesAt(m.edgeList, m.edgeCount),
          bytesAt(m.faceNormals, m.faceCount),
          bytesAt(m.vertexNormals, m.vertexCount),
          bytesAt(m.vertexTexCoords, m.vertexCount)};
}

// A prepared sphere whose derived arrays are then spoilt, so that a builder
// that wrote into another store leaves them visibly wrong, and whose view
// positions are set for the writers.
void installSpoiltSphere() {
  installPreparedSphere(600);
  std::memset(meshStore.faceNormals, 0x7b, sizeof(Vec3) * (size_t)meshStore.faceCount);
  std::memset(meshStore.vertexNormals, 0x7c, sizeof(Vec3) * (size_t)meshStore.vertexCount);
  std::memset(meshStore.vertexTexCoords, 0x7d, 4 * (size_t)meshStore.vertexCount);
  std::memset(meshStore.edgeList, 0x7e, sizeof(Edge) * (size_t)meshStore.edgeCount);
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    const Vec3 p = meshStore.vertexPositions[v];
    meshStore.viewVertexPositions[v] = {300.0f * p.x + 400.0f, 300.0f * p.y + 300.0f, 300.0f * p.z};
  }
}

// A winding curve of `segments` x `samples` points for the tube.
std::vector<Vec3> pipeTestCurve(int32_t segments, int32_t samples) {
  std::vector<Vec3> points((size_t)(segments * samples) + 2);
  for (size_t i = 0; i < points.size(); ++i) {
    const float t = 0.05f * (float)i;
    points[i] = {200.0f * std::cos(t), 200.0f * std::sin(t), 40.0f * t};
  }
  return points;
}

// The same arrays (no array of the store replaced).
bool sameArrays(const MeshStore& a, const MeshStore& b) {
  return a.vertexPositions == b.vertexPositions && a.faceVertices == b.faceVertices && a.edgeList == b.edgeList &&
         a.faceNormals == b.faceNormals && a.vertexNormals == b.vertexNormals &&
         a.viewVertexPositions == b.viewVertexPositions && a.viewVertexNormals == b.viewVertexNormals &&
         a.viewFaceNormals == b.viewFaceNormals && a.vertexTexCoords == b.vertexTexCoords &&
         a.vertexPositionsCapacity == b.vertexPositionsCapacity && a.faceVerticesCapacity == b.faceVerticesCapacity &&
         a.edgeListCapacity == b.edgeListCapacity && a.mergedVertexCount == b.mergedVertexCount &&
         a.mergedFaceCount == b.mergedFaceCount;
}

struct Builder {
  const char* name;
  // Builds in MESH; gives what it wrote besides the store (a saved file).
  std::string (*run)(MeshStore& mesh, const std::string& dir);
};

std::string noFile(void (*build)(MeshStore&), MeshStore& m) {
  build(m);
  return {};
}

const Builder builders[] = {
    {"heart", [](MeshStore& m, const std::string&) { return noFile([](MeshStore& s) { ASSERT_TRUE(loadHeart(s)); }, m); }},
    {"tetrahedron",
     [](MeshStore& m, const std::string&) { return noFile([](MeshStore& s) { ASSERT_TRUE(loadTetrahedron(s)); }, m); }},
    {"heart prepared", [](MeshStore& m, const std::string&) {
       buildCurrentObject(m, objectHeart, texProjectionSphere);
       return std::string();
     }},
    {"file replacing", [](MeshStore& m, const std::string&) {
       EXPECT_GT(loadMeshFileAt(m, sample("torus.3ds").c_str(), meshLoadReplace).faces, 0);
       return std::string();
     }},
    {"file merged", [](MeshStore& m, const std::string&) {
       EXPECT_GT(loadMeshFileAt(m, sample("box_and_dome.3ds").c_str(), meshLoadMerge).faces, 0);
       return std::string();
     }},
    {"file rebuilt", [](MeshStore& m, const std::string&) {
       EXPECT_GT(loadMeshFileAt(m, sample("torus.3ds").c_str(), meshLoadReplace).faces, 0);
       EXPECT_TRUE(buildMeshFromFileData(m));
       return std::string();
     }},
    {"Bezier teacup", [](MeshStore& m, const std::string&) {
       EXPECT_TRUE(buildBezierSurface(m, bezier, bezierTeacup, texProjectionXY));
       return std::string();
     }},
    {"Bezier drag", [](MeshStore& m, const std::string&) {
       EXPECT_TRUE(buildBezierSurface(m, bezier, bezierTeapot, texProjectionXY));
       Vec3 lifted = bezier.bezierControlPoints[7];
       lifted.y += 0.25f;
       retessellateBezierObject(m, bezier, 7, lifted, texProjectionYZ);
       return std::string();
     }},
    {"pipe tube", [](MeshStore& m, const std::string&) {
       const std::vector<Vec3> curve = pipeTestCurve(5, 16);
       buildPipeTube(m, PipeTubeCurve{curve.data(), 5, 16});
       prepareMesh(m, false, texProjectionXZ);
       return std::string();
     }},
    {"prepare", [](MeshStore& m, const std::string&) {
       prepareMesh(m, false, texProjectionSphere);
       return std::string();
     }},
    {"derived arrays", [](MeshStore& m, const std::string&) {
       DerivedArrayOptions options;
       options.texProjection = texProjectionXZ;
       rebuildDerivedArrays(m, options);
       return std::string();
     }},
    {"normals on workers", [](MeshStore& m, const std::string&) {
       computeMeshNormals(m, 0);
       return std::string();
     }},
    {"normals on the caller", [](MeshStore& m, const std::string&) {
       computeMeshNormals(m, 1 << 30);
       return std::string();
     }},
    {"texture coordinates", [](MeshStore& m, const std::string&) {
       generateTexCoords(m, texProjectionSphere);
       return std::string();
     }},
    {"edge table", [](MeshStore& m, const std::string&) {
       m.edgeCount = buildEdgeList(m);
       return std::string();
     }},
    {"save asc", [](MeshStore& m, const std::string& dir) {
       EXPECT_TRUE(saveAscTo(m, (dir + "/saved.asc").c_str()));
       return readFileBytes(dir + "/saved.asc");
     }},
    {"save 3ds", [](MeshStore& m, const std::string& dir) {
       EXPECT_TRUE(save3dsTo(m, (dir + "/saved.3ds").c_str()));
       return readFileBytes(dir + "/saved.3ds");
     }},
};

TEST_F(MeshArgumentsTest, EachBuilderWorksOnTheStoreItIsGiven) {
  const std::string dir = makeTempDir("mesh_arguments");
  for (const Builder& builder : builders) {
    SCOPED_TRACE(builder.name);
    // On meshStore: the expected result.
    installSpoiltSphere();
    const StoreBytes start = storeBytesOf(meshStore);
    const std::string expectedFile = builder.run(meshStore, dir);
    const StoreBytes expected = storeBytesOf(meshStore);
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};

    // The same start in a second store, another mesh in meshStore.
    installSpoiltSphere();
    MeshStore second = std::exchange(meshStore, MeshStore{});
    installOtherMesh();
    const StoreBytes other = storeBytesOf(meshStore);
    const MeshStore otherArrays = meshStore;
    const std::string file = builder.run(second, dir);

    EXPECT_TRUE(storeBytesOf(second) == expected);
    EXPECT_EQ(file, expectedFile);
    EXPECT_FALSE(expected == start && file.empty());  // the builder did something
    EXPECT_TRUE(storeBytesOf(meshStore) == other);
    EXPECT_TRUE(sameArrays(meshStore, otherArrays));

    releaseMeshStore(meshStoreWhole);
    meshStore = second;
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};
  }
}

std::vector<uint32_t> picture() {
  return std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
}

// Every mode, with the vertex normals drawn over it: the picture of a second
// store is the one meshStore gives for the same mesh, and meshStore's view
// arrays are not written.
TEST_F(MeshArgumentsTest, TheFrameDrawsTheStoreItIsGiven) {
  viewTransform.zoom = screen.viewHeight * 0.4f;
  for (int mode = 0; mode < renderModeCount; ++mode) {
    SCOPED_TRACE(mode);
    RenderSettings settings = currentRenderSettings();
    settings.mode = mode;
    settings.normalLines = normalLinesVertices;
    installSubdividedSphere();
    renderFrame(meshStore, settings);
    const std::vector<uint32_t> expected = picture();
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};

    installSubdividedSphere();
    MeshStore second = std::exchange(meshStore, MeshStore{});
    installOtherMesh();
    const std::vector<Vec3> otherView(meshStore.viewVertexPositions, meshStore.viewVertexPositions + meshStore.vertexCount);
    renderFrame(second, settings);
    EXPECT_TRUE(picture() == expected);
    EXPECT_EQ(std::memcmp(otherView.data(), meshStore.viewVertexPositions, otherView.size() * sizeof(Vec3)), 0);

    releaseMeshStore(meshStoreWhole);
    meshStore = second;
    releaseMeshStore(meshStoreWhole);
    meshStore = MeshStore{};
  }
}

}  // namespace
