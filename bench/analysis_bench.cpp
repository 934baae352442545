// Chunk detection, collided-edge detection and inside-edge smoothing on two
// interpenetrating UV spheres (each half of the faces; the second shifted so
// that they cut each other along a ring) of 10,000, 100,000 and 1,000,000
// faces in all; and the collided-edge detection on a mesh of large flat
// regions (the surface of a turned cube, 12 n^2 faces, n = 33 and 316: about
// 13,000 and 1,200,000 faces). Wall-clock times (the edge searches run on four workers);
// "growth" is this size's time over the previous size's, for ten times the
// faces (10 = linear). Each result carries the core count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "render/draw_text.h"

namespace {

struct BenchMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

void addSphere(BenchMesh* mesh, int rings, int segments, float shift) {
  const int base = (int)mesh->positions.size();
  for (int r = 0; r <= rings; ++r) {
    double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      double phi = 2.0 * M_PI * s / segments;
      mesh->positions.push_back({(float)(std::sin(theta) * std::cos(phi)) + shift, (float)std::cos(theta),
                                 (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      int a = base + r * segments + s, b = base + r * segments + (s + 1) % segments;
      mesh->faces.push_back({a, a + segments, b});
      mesh->faces.push_back({b, a + segments, b + segments});
    }
}

const BenchMesh& spheres(int faces) {
  static std::map<int, BenchMesh> made;
  auto it = made.find(faces);
  if (it != made.end()) return it->second;
  // rings x segments x 2 faces per sphere, segments = 2 rings.
  int rings = (int)std::lround(std::sqrt(faces / 8.0));
  BenchMesh mesh;
  addSphere(&mesh, rings, 2 * rings, 0.0f);
  addSphere(&mesh, rings, 2 * rings, 1.2f);
  return made[faces] = mesh;
}

// The cube [-1, 1]^3 as an n x n grid of squares per side (corners shared),
// turned 0.37 radians about x and then y, so its six flat sides lie in
// general planes.
const BenchMesh& flatBox(int n) {
  static std::map<int, BenchMesh> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  BenchMesh mesh;
  std::vector<int> index((size_t)(n + 1) * (n + 1) * (n + 1), -1);
  const double c = std::cos(0.37), s = std::sin(0.37);
  auto at = [&](int i, int j, int k) {
    int& slot = index[((size_t)i * (n + 1) + j) * (n + 1) + k];
    if (slot < 0) {
      const double x = -1.0 + 2.0 * i / n, y = -1.0 + 2.0 * j / n, z = -1.0 + 2.0 * k / n;
      const double y1 = y * c - z * s, z1 = y * s + z * c;
      slot = (int)mesh.positions.size();
      mesh.positions.push_back({(float)(x * c + z1 * s), (float)y1, (float)(-x * s + z1 * c)});
    }
    return slot;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {0, n})
      for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
          auto corner = [&](int du, int dv) {
            int p[3];
            p[axis] = side, p[(axis + 1) % 3] = u + du, p[(axis + 2) % 3] = v + dv;
            return at(p[0], p[1], p[2]);
          };
          const int a = corner(0, 0), b = corner(1, 0), d = corner(1, 1), e = corner(0, 1);
          mesh.faces.push_back({a, b, d});
          mesh.faces.push_back({a, d, e});
        }
  return made[n] = mesh;
}

// Installs the spheres of `faces` faces, or for a negative argument the flat
// box with n = -faces.
void install(int faces) {
  static bool screenReady = false;
  if (!screenReady) {
    setScreenMetrics(1366, 768);
    allocateScreenBuffers();
    screenReady = true;
  }
  const BenchMesh& mesh = faces < 0 ? flatBox(-faces) : spheres(faces);
  releaseFaceChunkIds(analysis);
  releaseCollidedEdgeFlags(analysis);
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = (int32_t)mesh.positions.size();
  meshStore.faceCount = (int32_t)mesh.faces.size();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  allocateMeshStore(meshStoreWhole);
  memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  memcpy(meshStore.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
  meshStore.edgeCount = buildEdgeList(meshStore);
  computeMeshNormals(meshStore, 200);
}

// Mean seconds per run of each operation and size, for the growth column.
std::map<std::string, std::map<int, double>> meanSeconds;

template <typename Run, typename Reset>
void measure(benchmark::State& state, const char* name, Run run, Reset reset) {
  const int faces = (int)state.range(0);
  install(faces);
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    reset();
    double start = platformSeconds();
    run();
    const double elapsed = platformSeconds() - start;
    state.SetIterationTime(elapsed);
    total += elapsed;
    ++runs;
  }
  const double mean = total / runs;
  meanSeconds[name][faces] = mean;
  auto previous = meanSeconds[name].find(faces / 10);
  state.counters["growth"] = previous != meanSeconds[name].end() ? mean / previous->second : 0.0;
  state.counters["cores"] = platformProcessorCount();
  state.counters["faces"] = meshStore.faceCount;
  state.counters["edges"] = meshStore.edgeCount;
}

void BM_DetectChunks(benchmark::State& state) {
  measure(state, "chunks", [] { detectChunks(meshStore, analysis); }, [] { releaseFaceChunkIds(analysis); });
  state.counters["chunks"] = analysis.chunkCount;
}

void BM_DetectCollidedEdges(benchmark::State& state) {
  measure(
      state, "collided", [] { detectCollidedEdges(meshStore, analysis); },
      [] { createCollidedEdgeFlags(meshStore, analysis); });
  state.counters["collided"] = analysis.collidedEdgeCount;
}

void BM_DetectCollidedEdgesFlat(benchmark::State& state) {
  measure(
      state, "collided flat", [] { detectCollidedEdges(meshStore, analysis); },
      [] { createCollidedEdgeFlags(meshStore, analysis); });
  state.counters["collided"] = analysis.collidedEdgeCount;
}

void BM_SmoothInsideEdges(benchmark::State& state) {
  const int faces = (int)state.range(0);
  measure(state, "smooth", [] { smoothInsideEdges(meshStore); },
          [faces] {
            const BenchMesh& mesh = spheres(faces);
            memcpy(meshStore.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
          });
}

#define ANALYSIS_BENCH(name) \
  BENCHMARK(name)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)
ANALYSIS_BENCH(BM_DetectChunks);
ANALYSIS_BENCH(BM_DetectCollidedEdges);
ANALYSIS_BENCH(BM_SmoothInsideEdges);
BENCHMARK(BM_DetectCollidedEdgesFlat)->Arg(-33)->Arg(-316)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
