// Mode 22's one-time picture (renderFrame, wall clock: pre-pass, shadow tree,
// four shading workers) on closed UV spheres of about 1,000, 100,000 and
// 1,000,000 faces in the viewport of a 1918 x 1080 desktop (1488 x 980
// pixels) at the start-up zoom and lights; the same picture with the plain
// scan of all faces for the smallest sphere; and the tree build alone. The
// core count is in the context lines (bench_main.cpp) and in each row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/frame_driver.h"
#include "render/frame_stages.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "shell/screen.h"

namespace {

void setUpScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  setScreenMetrics(1918, 1080);
  allocateScreenBuffers();
  resetButtonTable();
  zoom = (float)(viewHeight / 2);
  normalizeVec4(lightDirection);
  prepareOneTimeTables();
  prepareLightsAndImages();
}

// About faceTarget faces: rings x segments quads of two triangles,
// recognised by its counts when it is already the mesh.
void installSphere(int faceTarget) {
  const int rings = std::max(3, (int)std::sqrt(faceTarget / 4.0));
  const int segments = std::max(3, faceTarget / (2 * rings));
  if (faceCount == 2 * rings * segments && vertexCount == (rings + 1) * segments && vertexTexCoords) return;
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  for (int r = 0; r <= rings; ++r) {
    const double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double phi = 2.0 * M_PI * s / segments;
      positions.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                           (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = r * segments + s, b = r * segments + (s + 1) % segments;
      faces.push_back({a, a + segments, b});
      faces.push_back({b, a + segments, b + segments});
    }
  releaseMeshStore(meshStoreWhole);
  vertexCount = (int32_t)positions.size();
  faceCount = (int32_t)faces.size();
  mergedVertexCount = mergedFaceCount = edgeCount = 0;
  allocateMeshStore(meshStoreWhole);
  std::memcpy(vertexPositions, positions.data(), positions.size() * sizeof(Vec3));
  std::memcpy(faceVertices, faces.data(), faces.size() * sizeof(Face));
  prepareMesh(false);
}

// Range 0: faces; range 1: 1 for the plain scan.
void rayShadowPicture(benchmark::State& state) {
  setUpScreen();
  installSphere((int)state.range(0));
  button(buttonDrawModel).currentOption = 22;
  rayShadowPlainScan = state.range(1) != 0;
  for (auto _ : state) {
    renderFrame();
    benchmark::ClobberMemory();
  }
  rayShadowPlainScan = false;
  state.counters["faces"] = faceCount;
  state.counters["cores"] = platformProcessorCount();
}

BENCHMARK(rayShadowPicture)
    ->ArgNames({"faces", "plainScan"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The tree build alone, on the view arrays of one picture.
void rayShadowTreeBuild(benchmark::State& state) {
  setUpScreen();
  installSphere((int)state.range(0));
  button(buttonDrawModel).currentOption = 22;
  renderFrame();
  for (auto _ : state) {
    buildRayShadowTree();
    benchmark::ClobberMemory();
  }
  finishRayShadowTree();
  state.counters["faces"] = faceCount;
}

BENCHMARK(rayShadowTreeBuild)->ArgNames({"faces"})->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
