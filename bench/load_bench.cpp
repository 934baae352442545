// Loading a large mesh file to the first frame: whole-file read, the
// format's reader, the mesh store, prepareMesh and one rendered frame; a
// 3DS file, and binary STL, binary PLY and OBJ files of the same
// 1,000,000-face sphere, the latter through the start-up choice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

// A UV sphere of rings x segments x 2 faces installed as the current mesh.
void installSphere(int rings, int segments) {
  // The counts must be set before allocateMeshStore, which is passed no sizes of its own. The
  // result is bare positions and faces; callers that draw it run prepareMesh first.
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = (rings + 1) * segments;
  meshStore.faceCount = rings * segments * 2;
  allocateMeshStore(meshStoreWhole);
  // Vertices are stored ring by ring, so vertex (r, s) lies at r * segments + s, the numbering
  // that the face loop below relies on.
  int v = 0;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s < segments; ++s, ++v) {
      double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
      meshStore.vertexPositions[v] = {(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                            (float)(std::sin(theta) * std::sin(phi))};
    }
  int f = 0;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // The modulo closes the seam: with 1000 segments, s = 999 takes its right-hand neighbour
      // from s = 0 of the same ring.
      int a = r * segments + s, b = r * segments + (s + 1) % segments;
      meshStore.faceVertices[f++] = {a, a + segments, b};
      meshStore.faceVertices[f++] = {b, a + segments, b + segments};
    }
}

// The first call sets up screen, buttons, images and zoom for every benchmark here and writes the
// 3DS file; later calls return the kept path at once.
const std::string& bigFile() {
  static std::string path;
  if (!path.empty()) return path;
  setScreenMetrics(1918, 1080);
  allocateScreenBuffers();
  resetButtonTable();
  prepareLightsAndImages(buttonOption(buttonBumps));
  viewTransform.zoom = (float)(screen.viewHeight / 2);
  // 500 x 1000 x 2 = 1,000,000 faces on 501 x 1000 = 501,000 vertices.
  installSphere(500, 1000);
  prepareMesh(meshStore, false, texProjectionSetting());
  renderFrame(meshStore, currentRenderSettings());
  path = "/tmp/taminel-bench-1m.3ds";
  // A failed write is only reported; the path is kept all the same, so the write is not tried
  // again.
  if (!save3dsTo(meshStore, path.c_str())) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

// Fills meshFiles.loaded by hand instead of going through the start-up choice. Everything in the
// loop is timed, including the release of the previous file and mesh.
void BM_Load3dsToFirstFrame(benchmark::State& state) {
  const std::string& path = bigFile();
  for (auto _ : state) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!readWholeFile(path.c_str(), &data, &size)) {
      state.SkipWithError("cannot read the file");
      return;
    }
    // The length passed is 16 more than the stored size, so the old data must be freed before the
    // size is overwritten. The last iteration's data stays in meshFiles.loaded.
    if (meshFiles.loaded.data) pageFree(meshFiles.loaded.data, meshFiles.loaded.size + 16);
    meshFiles.loaded.data = data;
    meshFiles.loaded.size = size;
    meshFiles.loaded.kind = threeDs;
    releaseMeshStore(meshStoreWhole);
    // Takes only the store as argument, so data, size and kind must already be in
    // meshFiles.loaded.
    if (!buildMeshFromFileData(meshStore)) {
      state.SkipWithError("cannot build the mesh");
      return;
    }
    prepareMesh(meshStore, false, texProjectionSetting());
    renderFrame(meshStore, currentRenderSettings());
  }
  state.counters["faces"] = meshStore.faceCount;
  state.counters["objects_bytes"] = (double)meshFiles.loaded.size;
}
BENCHMARK(BM_Load3dsToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The sphere of bigFile() written once as /tmp/taminel-bench-1m.EXT.
std::string formatFile(const char* extension) {
  // Called for its set-up; the returned 3DS path is not needed here.
  bigFile();
  const std::string path = std::string("/tmp/taminel-bench-1m.") + extension;
  // The store may hold the mesh of an earlier benchmark by now, so the sphere is built again
  // before it is saved.
  installSphere(500, 1000);
  if (!saveMeshFile(path.c_str(), MeshView{meshStore.vertexPositions, meshStore.vertexCount, meshStore.faceVertices, meshStore.faceCount}))
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

// Writes the file before the timed loop. With a fixed iteration count the library makes no trial
// runs, so this happens once per repetition.
void BM_LoadToFirstFrame(benchmark::State& state, const char* extension) {
  const std::string path = formatFile(extension);
  for (auto _ : state) {
    // Queued afresh in each iteration, so that each start-up choice has an answer waiting.
    platformQueueChooserAnswer(path.c_str());
    releaseMeshStore(meshStoreWhole);
    // The build is tried only if the choice has read a file; either failure ends the benchmark
    // with the same message.
    if (chooseStartupMeshFile() != startupMeshFileRead || !buildMeshFromFileData(meshStore)) {
      state.SkipWithError("cannot read the file");
      return;
    }
    prepareMesh(meshStore, false, texProjectionSetting());
    renderFrame(meshStore, currentRenderSettings());
  }
  state.counters["faces"] = meshStore.faceCount;
  state.counters["file_bytes"] = (double)meshFiles.loaded.size;
}
// The second argument becomes part of the benchmark's name, the third is the extension handed to
// formatFile.
BENCHMARK_CAPTURE(BM_LoadToFirstFrame, stl, "stl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadToFirstFrame, ply, "ply")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadToFirstFrame, obj, "obj")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
