// Mesh repair operations on meshes of 10,000, 100,000, 1,000,000 and
// 1,200,000 faces:
// - the weld on a UV sphere exported with unshared corners (three vertices
//   of its own per face, numbered face by face, as a 3DS export lists them),
//   with the start tolerance (option "2") and with option "1", and with
//   `Norm. care` on (after a prepareMesh, as the button runs it);
// - removing unused vertices from a UV sphere of twice the faces with its
//   back half cropped away (faces in ring order, half the vertices unused);
// - the displacement of a prepared UV sphere by the generated stripes.
// Each iteration starts from a fresh copy of the mesh (copied outside the
// timing). Wall-clock times, since the weld runs on workers. The per_face
// column is the time divided by the face count: it stays level where the
// time grows linearly with the mesh. Each result carries the core count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_redundant_vertices.h"
#include "platform/platform.h"
#include "render/generated_images.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

struct BenchMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// About faceTarget faces: rings x segments quads of two triangles, vertices
// numbered ring by ring.
BenchMesh makeSphere(int64_t faceTarget) {
  const int rings = (int)std::lround(std::sqrt((double)faceTarget / 4.0));
  const int segments = (int)std::lround((double)faceTarget / (2.0 * rings));
  BenchMesh mesh;
  for (int r = 0; r <= rings; ++r) {
    const double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double phi = 2.0 * M_PI * s / segments;
      mesh.positions.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                                (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const int a = r * segments + s, b = r * segments + (s + 1) % segments;
      const int c = a + segments, d = b + segments;
      mesh.faces.push_back({a, b, c});
      mesh.faces.push_back({b, d, c});
    }
  }
  return mesh;
}

BenchMesh makeExported(const BenchMesh& shared) {
  BenchMesh mesh;
  mesh.positions.reserve(shared.faces.size() * 3);
  for (const Face& f : shared.faces) {
    const int32_t base = (int32_t)mesh.positions.size();
    mesh.positions.push_back(shared.positions[f.a]);
    mesh.positions.push_back(shared.positions[f.b]);
    mesh.positions.push_back(shared.positions[f.c]);
    mesh.faces.push_back({base, base + 1, base + 2});
  }
  return mesh;
}

BenchMesh makeCropped(const BenchMesh& sphere) {
  BenchMesh mesh{sphere.positions, {}};
  for (const Face& f : sphere.faces)
    if (sphere.positions[f.a].z <= 0.0f) mesh.faces.push_back(f);
  return mesh;
}

enum MeshKind { exportedSphere, croppedSphere, plainSphere };

const BenchMesh& benchMesh(MeshKind kind, int64_t faces) {
  static std::map<std::pair<int, int64_t>, BenchMesh> made;
  auto key = std::make_pair((int)kind, faces);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  BenchMesh mesh = kind == exportedSphere  ? makeExported(makeSphere(faces))
                   : kind == croppedSphere ? makeCropped(makeSphere(faces * 2))
                                           : makeSphere(faces);
  return made.emplace(key, std::move(mesh)).first->second;
}

void setUpScreen() {
  static bool ready = false;
  if (ready) return;
  setScreenMetrics(1366, 768);
  resetButtonTable();
  ready = true;
}

void install(const BenchMesh& mesh) {
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = (int32_t)mesh.positions.size();
  meshStore.faceCount = (int32_t)mesh.faces.size();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  allocateMeshStore(meshStoreWhole);
  std::memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  std::memcpy(meshStore.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
}

// Puts the original geometry back in place, keeping the derived arrays.
void restore(const BenchMesh& mesh) {
  meshStore.vertexCount = (int32_t)mesh.positions.size();
  meshStore.faceCount = (int32_t)mesh.faces.size();
  std::memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  std::memcpy(meshStore.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
}

void report(benchmark::State& state, const BenchMesh& mesh, int32_t resultVertices, int32_t resultFaces) {
  state.counters["cores"] = platformProcessorCount();
  state.counters["faces"] = (double)mesh.faces.size();
  state.counters["vertices"] = (double)mesh.positions.size();
  state.counters["kept_vertices"] = resultVertices;
  state.counters["kept_faces"] = resultFaces;
  state.counters["per_face"] = benchmark::Counter((double)mesh.faces.size(),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// Argument 0: faces; argument 1: the `set ap tol` option index.
void BM_RemoveRedundantVertices(benchmark::State& state) {
  setUpScreen();
  const BenchMesh& mesh = benchMesh(exportedSphere, state.range(0));
  const float tolerance = weldTolerances[state.range(1)];
  button(buttonNormalCare).currentOption = 0;
  install(mesh);
  for (auto _ : state) {
    state.PauseTiming();
    restore(mesh);
    state.ResumeTiming();
    removeRedundantVertices(meshStore, tolerance, normalCareSetting());
  }
  report(state, mesh, meshStore.vertexCount, meshStore.faceCount);
}

void BM_RemoveRedundantVerticesNormalCare(benchmark::State& state) {
  setUpScreen();
  const BenchMesh& mesh = benchMesh(exportedSphere, state.range(0));
  const float tolerance = weldTolerances[state.range(1)];
  install(mesh);
  prepareMesh(meshStore, false, texProjectionSetting());
  // The weld reads the positions the prepareMesh fitted.
  BenchMesh fitted{std::vector<Vec3>(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount), mesh.faces};
  button(buttonNormalCare).currentOption = 1;
  for (auto _ : state) {
    state.PauseTiming();
    restore(fitted);
    state.ResumeTiming();
    removeRedundantVertices(meshStore, tolerance, normalCareSetting());
  }
  button(buttonNormalCare).currentOption = 0;
  report(state, mesh, meshStore.vertexCount, meshStore.faceCount);
}

void BM_RemoveUnusedVertices(benchmark::State& state) {
  setUpScreen();
  const BenchMesh& mesh = benchMesh(croppedSphere, state.range(0));
  install(mesh);
  for (auto _ : state) {
    state.PauseTiming();
    restore(mesh);
    state.ResumeTiming();
    removeUnusedVertices(meshStore);
  }
  report(state, mesh, meshStore.vertexCount, meshStore.faceCount);
}

void BM_MakeDisplacement(benchmark::State& state) {
  setUpScreen();
  const BenchMesh& mesh = benchMesh(plainSphere, state.range(0));
  install(mesh);
  prepareMesh(meshStore, true, texProjectionSetting());
  fillTexturePattern(0);  // stripes
  BenchMesh fitted{std::vector<Vec3>(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount), mesh.faces};
  actionSettings.targetColour = 0xFFFFFF;
  for (auto _ : state) {
    state.PauseTiming();
    restore(fitted);
    state.ResumeTiming();
    makeDisplacement(meshStore, displacementSetting());
  }
  report(state, mesh, meshStore.vertexCount, meshStore.faceCount);
}

constexpr int64_t sizes[] = {10000, 100000, 1000000, 1200000};

void weldArgs(benchmark::internal::Benchmark* b) {
  for (int option : {1, 0})
    for (int64_t faces : sizes) b->Args({faces, option});
}
void sizeArgs(benchmark::internal::Benchmark* b) {
  for (int64_t faces : sizes) b->Arg(faces);
}

BENCHMARK(BM_RemoveRedundantVertices)->Apply(weldArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveRedundantVerticesNormalCare)->Args({100000, 1})->Args({1000000, 1})->Args({1200000, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveUnusedVertices)->Apply(sizeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeDisplacement)->Apply(sizeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
