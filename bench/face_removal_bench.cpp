// Inside-face removal (972 visibility renders of a 1000 x 1000 grid) on
// meshes of 10,000, 100,000 and 1,000,000 faces: a UV sphere with a smaller
// one inside it (nine tenths of the faces outside, one tenth enclosed),
// fitted to the unit cube as prepareMesh leaves it. Each iteration starts
// from a fresh copy of the mesh (copied outside the timing). Wall-clock
// times, since the views run on one worker per processor. The growth column
// is the time over the time of the mesh ten times smaller (10 where the
// time grows linearly with the faces); each result carries the core count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/face_removal.h"
#include "platform/platform.h"
#include "render/remove_inside_faces.h"
#include "render/visibility_pass.h"
#include "shell/buttons.h"
#include "render/screen.h"

namespace {

struct BenchMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// About faceTarget faces of a UV sphere of the given radius, appended.
void addSphere(BenchMesh* mesh, int64_t faceTarget, float radius) {
  const int rings = (int)std::lround(std::sqrt((double)faceTarget / 4.0));
  const int segments = (int)std::lround((double)faceTarget / (2.0 * rings));
  const int32_t base = (int32_t)mesh->positions.size();
  for (int r = 0; r <= rings; ++r) {
    const double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double phi = 2.0 * M_PI * s / segments;
      mesh->positions.push_back({(float)(radius * std::sin(theta) * std::cos(phi)), (float)(radius * std::cos(theta)),
                                 (float)(radius * std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const int32_t a = base + r * segments + s, b = base + r * segments + (s + 1) % segments;
      const int32_t c = a + segments, d = b + segments;
      mesh->faces.push_back({a, c, b});
      mesh->faces.push_back({b, c, d});
    }
  }
}

const BenchMesh& benchMesh(int64_t faces) {
  static std::map<int64_t, BenchMesh> made;
  auto found = made.find(faces);
  if (found != made.end()) return found->second;
  BenchMesh mesh;
  addSphere(&mesh, faces * 9 / 10, 1.0f);
  addSphere(&mesh, faces / 10, 0.5f);
  fitMeshToUnitCube(mesh.positions.data(), (int32_t)mesh.positions.size());
  return made.emplace(faces, std::move(mesh)).first->second;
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

// Seconds per iteration by face count, for the growth column.
std::map<int64_t, double> secondsByFaces;

void BM_RemoveInsideFaces(benchmark::State& state) {
  setUpScreen();
  const BenchMesh& mesh = benchMesh(state.range(0));
  double total = 0.0;
  int64_t runs = 0;
  int32_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    install(mesh);
    state.ResumeTiming();
    const double start = platformSeconds();
    removeInsideFaces(meshStore);
    total += platformSeconds() - start;
    ++runs;
    kept = meshStore.faceCount;
  }
  const double seconds = total / (double)runs;
  secondsByFaces[state.range(0)] = seconds;
  auto smaller = secondsByFaces.find(state.range(0) / 10);
  state.counters["cores"] = platformProcessorCount();
  state.counters["faces"] = (double)mesh.faces.size();
  state.counters["kept_faces"] = kept;
  state.counters["growth"] = smaller != secondsByFaces.end() ? seconds / smaller->second : 0.0;
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = meshStore.faceCount = 0;
}

}  // namespace

BENCHMARK(BM_RemoveInsideFaces)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
