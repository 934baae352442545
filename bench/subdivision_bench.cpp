// The subdivision operations on closed UV spheres of about 10,000, 100,000,
// 1,000,000 and 1,200,000 faces: the subdivision alone (target area over the
// whole view), the crack removal on a sphere subdivided on its left half
// (T-junctions along the area's edge), and the whole `do triang.` action
// (subdivide, drop unused vertices, re-create the store, prepare, drop
// degenerate faces, remove cracks, drop degenerate faces, re-create, prepare)
// for the whole view and for half of it. Wall-clock times (the subdivision
// runs on workers); the mesh is rebuilt outside the timing before every
// iteration. "ns_per_face" (time over input faces) shows how the time grows:
// flat for linear growth. Each result carries the core count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/triangulate.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

struct BenchMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// rings - 1 rings of segments vertices between two pole vertices; quads of
// two triangles between rings, fans at the poles.
BenchMesh makeSphere(int faceTarget) {
  int rings = std::max(3, (int)std::sqrt(faceTarget / 4.0));
  int segments = std::max(3, faceTarget / (2 * (rings - 1)));
  BenchMesh mesh;
  mesh.positions.push_back({0.0f, 1.0f, 0.0f});
  for (int r = 1; r < rings; ++r) {
    double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      double phi = 2.0 * M_PI * s / segments;
      mesh.positions.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                                (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  int32_t south = (int32_t)mesh.positions.size();
  mesh.positions.push_back({0.0f, -1.0f, 0.0f});
  auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
  for (int s = 0; s < segments; ++s) mesh.faces.push_back({0, ring(1, s + 1), ring(1, s)});
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      int32_t a = ring(r, s), b = ring(r, s + 1), c = ring(r + 1, s), d = ring(r + 1, s + 1);
      mesh.faces.push_back({a, b, c});
      mesh.faces.push_back({b, d, c});
    }
  for (int s = 0; s < segments; ++s) mesh.faces.push_back({south, ring(rings - 1, s), ring(rings - 1, s + 1)});
  return mesh;
}

const BenchMesh& sphere(int faceTarget) {
  static std::map<int, BenchMesh> made;
  auto it = made.find(faceTarget);
  if (it == made.end()) it = made.emplace(faceTarget, makeSphere(faceTarget)).first;
  return it->second;
}

// The mesh as the current one, prepared, with a view that fits it into the
// viewport and the target area over the whole view or its left half.
void install(const BenchMesh& mesh, bool halfArea) {
  static bool screenReady = false;
  if (!screenReady) {
    setScreenMetrics(1366, 768);
    screenReady = true;
  }
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = (int32_t)mesh.positions.size();
  meshStore.faceCount = (int32_t)mesh.faces.size();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  allocateMeshStore(meshStoreWhole);
  std::memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  std::memcpy(meshStore.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
  prepareMesh(meshStore, false, texProjectionSetting());
  buildRotationMatrix(10, 20, 0, viewTransform.rotationMatrix);
  std::memcpy(viewTransform.viewMatrix, viewTransform.rotationMatrix, sizeof(viewTransform.viewMatrix));
  scaleMatrix3(viewTransform.viewMatrix, screen.viewHeight * 0.4f);
  screen.targetCornerA[0] = screen.targetCornerA[1] = 7.0f;
  screen.targetCornerB[0] = halfArea ? screen.viewWidth / 2.0f : screen.viewWidth - 7.0f;
  screen.targetCornerB[1] = screen.viewHeight - 7.0f;
  button(buttonTriangulateScope).currentOption = 0;
}

// The steps of the action before the crack removal, after the subdivision.
void cleanUpSubdivision() {
  removeUnusedVertices(meshStore);
  allocateMeshStore(keepGeometry);
  prepareMesh(meshStore, false, texProjectionSetting());
  removeDegenerateFaces(meshStore);
}

void subdivisionSequence() {
  triangulate(meshStore, triangulateSetting());
  cleanUpSubdivision();
  removeCracks(meshStore);
  removeDegenerateFaces(meshStore);
  allocateMeshStore(keepGeometry);
  prepareMesh(meshStore, false, texProjectionSetting());
}

void report(benchmark::State& state, int32_t inputFaces, int32_t inputVertices, double seconds) {
  state.counters["cores"] = platformProcessorCount();
  state.counters["faces_in"] = inputFaces;
  state.counters["faces_out"] = meshStore.faceCount;
  state.counters["ns_per_face"] = seconds * 1e9 / ((double)state.iterations() * inputFaces);
  state.SetLabel(std::to_string(inputFaces) + " faces " + std::to_string(inputVertices) + " vertices in");
}

void BM_Triangulate(benchmark::State& state) {
  const BenchMesh& mesh = sphere((int)state.range(0));
  double seconds = 0;
  int32_t faces = 0, vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    install(mesh, false);
    faces = meshStore.faceCount;
    vertices = meshStore.vertexCount;
    state.ResumeTiming();
    double start = platformSeconds();
    triangulate(meshStore, triangulateSetting());
    seconds += platformSeconds() - start;
  }
  report(state, faces, vertices, seconds);
}

void BM_RemoveCracksHalfSubdivided(benchmark::State& state) {
  const BenchMesh& mesh = sphere((int)state.range(0));
  double seconds = 0;
  int32_t faces = 0, vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    install(mesh, true);
    triangulate(meshStore, triangulateSetting());
    cleanUpSubdivision();
    faces = meshStore.faceCount;
    vertices = meshStore.vertexCount;
    state.ResumeTiming();
    double start = platformSeconds();
    removeCracks(meshStore);
    seconds += platformSeconds() - start;
  }
  report(state, faces, vertices, seconds);
}

void BM_SubdivisionSequence(benchmark::State& state) {
  const BenchMesh& mesh = sphere((int)state.range(0));
  bool half = state.range(1);
  double seconds = 0;
  int32_t faces = 0, vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    install(mesh, half);
    faces = meshStore.faceCount;
    vertices = meshStore.vertexCount;
    state.ResumeTiming();
    double start = platformSeconds();
    subdivisionSequence();
    seconds += platformSeconds() - start;
  }
  report(state, faces, vertices, seconds);
  state.SetLabel(std::string(half ? "half view " : "whole view ") + std::to_string(faces) + " faces in");
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int faces : {10000, 100000, 1000000, 1200000}) b->Arg(faces);
}
void sizesAndAreas(benchmark::internal::Benchmark* b) {
  for (int half : {0, 1})
    for (int faces : {10000, 100000, 1000000, 1200000}) b->Args({faces, half});
}

BENCHMARK(BM_Triangulate)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveCracksHalfSubdivided)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubdivisionSequence)->Apply(sizesAndAreas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
