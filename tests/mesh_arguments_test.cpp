// The repairs, the chunk detection, front cropping and the frame work on
// the records they are given: run on a second store while meshStore holds
// another mesh, each gives exactly what it gives on meshStore (the same
// mesh, the same picture), and leaves meshStore (and, for the chunk
// detection, the global analysis record) as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/detect_chunks.h"
#include "meshops/face_removal.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/remove_redundant_vertices.h"
#include "meshops/triangulate.h"
#include "render/crop_front.h"
#include "render/frame_driver.h"
#include "render/remove_inside_faces.h"
#include "render/render_modes.h"
#include "render/screen.h"
#include "render/transform.h"
#include "shell/buttons.h"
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
  prepareMesh(false, texProjectionSetting());
  setFrameView();
  screen.targetCornerA[0] = 0.0f, screen.targetCornerA[1] = 0.0f;
  screen.targetCornerB[0] = screen.viewWidth * 0.5f, screen.targetCornerB[1] = (float)screen.viewHeight;
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  for (int32_t f : {5, 17, 40}) meshStore.faceVertices[f] = {0, 0, 0};
  ASSERT_TRUE(allocateMeshStore(keepGeometry));
  prepareMesh(false, texProjectionSetting());
  setFrameView();
}

void installOtherMesh() {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeRandomMesh(77, 300, 500, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(false, texProjectionSetting());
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

std::vector<uint32_t> picture() {
  return std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
}

// Every mode but 22 (whose shadow tree is built over meshStore), with the
// vertex normals drawn over it: the picture of a second store is the one
// meshStore gives for the same mesh, and meshStore's view arrays are not
// written.
TEST_F(MeshArgumentsTest, TheFrameDrawsTheStoreItIsGiven) {
  viewTransform.zoom = screen.viewHeight * 0.4f;
  for (int mode = 0; mode < renderModeCount - 1; ++mode) {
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
