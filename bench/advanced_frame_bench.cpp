// Frame time (renderFrame, wall clock) of the per-pixel lit modes 15 to 21 on
// closed UV spheres of about 1,000, 100,000 and 1,000,000 faces, in the
// viewport of a 1918 x 1080 desktop (1488 x 980 pixels) at the start-up zoom.
// The sphere turns one angle step about y between frames, as the frame loop
// turns it. The core count is in the context lines (bench_main.cpp) and in
// each row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/advanced/phong.h"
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

// About faceTarget faces: rings x segments quads of two triangles. The mesh
// is shared with the other frame benchmarks, so it is recognised by its
// counts rather than remembered.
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

void advancedFrameTime(benchmark::State& state) {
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

void advancedFrameArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode = 15; mode <= 21; ++mode) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

// The raster stage's work alone, all four quadrants one after another on the
// calling thread (with the pre-pass of modes 17 to 19), on one frame's view
// arrays: the cost that the four workers share, free of how busy the
// machine's other cores are.
void advancedRasterWork(benchmark::State& state) {
  setUpScreen();
  const int faces = (int)state.range(0), mode = (int)state.range(1);
  installSphere(faces);
  button(buttonDrawModel).currentOption = (uint8_t)mode;
  renderFrame();
  const size_t pixels = (size_t)viewWidth * viewHeight;
  for (auto _ : state) {
    fillWords(frameBuffer, pixels, mode >= 21 ? 0xFFFFFFFFu : 0u);
    fillWords(depthBuffer, mode == 19 ? pixels * 4 : pixels, farDepthFloatBits);
    if (mode >= 17 && mode <= 19) drawDepthPrePass(mode);
    for (int q = 0; q < 4; ++q) rasterizeQuadrantModes(q);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = faceCount;
}

void rasterWorkArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode : {15, 16, 17, 18, 19, 21}) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

BENCHMARK(advancedRasterWork)->Apply(rasterWorkArguments)->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(advancedFrameTime)->Apply(advancedFrameArguments)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
