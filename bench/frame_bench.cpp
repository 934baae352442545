// Frame time (renderFrame, wall clock) of the classic render modes on closed
// UV spheres of about 1,000, 100,000 and 1,000,000 faces, in the viewport of
// a 1918 x 1080 desktop (1488 x 980 pixels) at the start-up zoom. The sphere
// turns one angle step about y between frames, as the frame loop turns it.
// The core count is in the context lines (bench_main.cpp) and in each row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "shell/screen.h"

namespace {

int installedFaces = -1;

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

// About faceTarget faces: rings x segments quads of two triangles.
void installSphere(int faceTarget) {
  if (installedFaces == faceTarget) return;
  const int rings = std::max(3, (int)std::sqrt(faceTarget / 4.0));
  const int segments = std::max(3, faceTarget / (2 * rings));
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
  installedFaces = faceTarget;
}

void frameTime(benchmark::State& state) {
  setUpScreen();
  const int faces = (int)state.range(0), mode = (int)state.range(1);
  installSphere(faces);
  button(buttonDrawModel).currentOption = (uint8_t)mode;
  for (auto _ : state) {
    renderFrame();
    angleY = (angleY + 1) & 255;
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = faceCount;
  state.counters["cores"] = platformProcessorCount();
}

void frameArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14}) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

BENCHMARK(frameTime)->Apply(frameArguments)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
