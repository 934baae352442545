// Mesh preparation on a closed UV sphere of 1,000,000 faces (501,000
// vertices): the normal passes, the edge table and the whole prepareMesh.
// "ordered" lists faces ring by ring as a mesh file would; "shuffled" has the
// same faces in random order (same vertex numbering), which takes away the
// locality that the ordered listing gives. Wall-clock times, since the
// passes run on workers. Each result carries the core count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "core/worker_fanout.h"
#include "shell/settings.h"

namespace {

struct BenchMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// rings x segments quads of two triangles each, vertices numbered ring by
// ring; the poles are rings of coinciding vertices (degenerate faces there).
BenchMesh makeSphere(int rings, int segments) {
  BenchMesh mesh;
  for (int r = 0; r <= rings; ++r) {
    double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      double phi = 2.0 * M_PI * s / segments;
      mesh.positions.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                                (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      int a = r * segments + s, b = r * segments + (s + 1) % segments;
      int c = a + segments, d = b + segments;
      mesh.faces.push_back({a, c, b});
      mesh.faces.push_back({b, c, d});
    }
  }
  return mesh;
}

const BenchMesh& sphere(bool shuffled) {
  static const BenchMesh ordered = makeSphere(500, 1000);
  static const BenchMesh mixed = [] {
    BenchMesh m = ordered;
    std::mt19937 random(1234);
    std::shuffle(m.faces.begin(), m.faces.end(), random);
    return m;
  }();
  return shuffled ? mixed : ordered;
}

void install(const BenchMesh& mesh) {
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
  memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  memcpy(meshStore.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
}

void faceNormalsJob(int jobIndex) { computeFaceNormals(meshStore, jobIndex); }
void vertexNormalsJob(int jobIndex) { computeVertexNormals(meshStore, jobIndex); }

void label(benchmark::State& state, bool shuffled) {
  state.counters["cores"] = platformProcessorCount();
  state.SetLabel(std::string(shuffled ? "shuffled" : "ordered") + " " + std::to_string(meshStore.faceCount) +
                 " faces " + std::to_string(meshStore.vertexCount) + " vertices");
}

void BM_FaceNormalsWorkers(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  for (auto _ : state) runOnWorkers(faceNormalsJob, 4);
  label(state, shuffled);
}

void BM_FaceNormalsCallingThread(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  for (auto _ : state) computeFaceNormals(meshStore, wholeMesh);
  label(state, shuffled);
}

void BM_VertexNormalsWorkers(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  runOnWorkers(faceNormalsJob, 4);
  for (auto _ : state) runOnWorkers(vertexNormalsJob, 4);
  label(state, shuffled);
}

void BM_VertexNormalsCallingThread(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  computeFaceNormals(meshStore, wholeMesh);
  for (auto _ : state) computeVertexNormals(meshStore, wholeMesh);
  label(state, shuffled);
}

void BM_MeshNormals(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  for (auto _ : state) computeMeshNormals(meshStore, 200);
  label(state, shuffled);
}

void BM_EdgeList(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  for (auto _ : state) meshStore.edgeCount = buildEdgeList(meshStore);
  label(state, shuffled);
  state.counters["edges"] = meshStore.edgeCount;
}

void BM_PrepareMesh(benchmark::State& state) {
  bool shuffled = state.range(0);
  install(sphere(shuffled));
  for (auto _ : state) prepareMesh(meshStore, false, texProjectionSetting());
  label(state, shuffled);
}

#define MESH_BENCH(name) BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
MESH_BENCH(BM_FaceNormalsWorkers);
MESH_BENCH(BM_FaceNormalsCallingThread);
MESH_BENCH(BM_VertexNormalsWorkers);
MESH_BENCH(BM_VertexNormalsCallingThread);
MESH_BENCH(BM_MeshNormals);
MESH_BENCH(BM_EdgeList);
MESH_BENCH(BM_PrepareMesh);

}  // namespace
