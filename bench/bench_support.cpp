/*
 * Brings the shared globals (screen, button table, view, mesh store) to a known state and then
 * times frames on them. A benchmark sets up the screen, installs a sphere, picks its draw mode and
 * runs the frames, in that order. The screen is set up once per process and a matching sphere is
 * kept between benchmarks, while the view angle carries on from where the last run left it.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

void setUpBenchScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  setScreenMetrics(1918, 1080);
  allocateScreenBuffers();
  resetButtonTable();
  // viewHeight has its value only after setScreenMetrics; 980 rows give a zoom of 490.
  viewTransform.zoom = (float)(screen.viewHeight / 2);
  normalizeVec4(viewTransform.lightDirection);
  prepareOneTimeTables();
  prepareLightsAndImages(buttonOption(buttonBumps));
}

void runTimedFrames(benchmark::State& state) {
  FrameStageTimes times;
  for (auto _ : state) {
    renderFrame(meshStore, currentRenderSettings(), &times);
    viewTransform.angleY = (viewTransform.angleY + 1) & 255;
    benchmark::ClobberMemory();
  }
  static const char* const names[frameStageCount] = {"clear_ms", "transform_ms", "prepass_ms", "raster_ms",
                                                     "overlay_ms"};
  // The stage seconds are taken as sums over the run, which kAvgIterations divides by the
  // iteration count.
  for (int s = 0; s < frameStageCount; ++s)
    state.counters[names[s]] = benchmark::Counter(times.seconds[s] * 1000.0, benchmark::Counter::kAvgIterations);
}

void installBenchSphere(int faceTarget) {
  // Aims at segments of about twice the rings: 1000 gives 15 rings and 33 segments, so 990 faces.
  const int rings = std::max(3, (int)std::sqrt(faceTarget / 4.0));
  const int segments = std::max(3, faceTarget / (2 * rings));
  // Positions are not compared, so a benchmark that alters vertices must release the store and
  // zero its counts afterwards.
  if (meshStore.faceCount == 2 * rings * segments && meshStore.vertexCount == (rings + 1) * segments && meshStore.vertexTexCoords) return;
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
  meshStore.vertexCount = (int32_t)positions.size();
  meshStore.faceCount = (int32_t)faces.size();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = meshStore.edgeCount = 0;
  allocateMeshStore(meshStoreWhole);
  std::memcpy(meshStore.vertexPositions, positions.data(), positions.size() * sizeof(Vec3));
  std::memcpy(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face));
  prepareMesh(meshStore, false, texProjectionSetting());
}
