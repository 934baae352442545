// Start-up in its fixed order: desktop metrics and layout, the per-pixel
// buffers, the window, the worker pool, the one-time tables, the start-up mesh and its
// preparation, lights and images, the panel. Shutdown releases the mesh and
// the window.
#include <cmath>

#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/long_pipe.h"
#include "shell/screen.h"
#include "shell/worker_fanout.h"

bool startSystem(const StartupOptions& options, int* exitCode) {
  *exitCode = 0;
  resetButtonTable();
  int desktopWidth = 0, desktopHeight = 0;
  if (!platformInit(options.platform, &desktopWidth, &desktopHeight)) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  setScreenMetrics(desktopWidth, desktopHeight);
  if (viewWidth < 16 || viewHeight < 16 || !allocateScreenBuffers()) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  if (!platformCreateWindow("Taminel SSE3", screenWidth, screenHeight + 30)) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  startWorkerPool();
  prepareOneTimeTables();
  placePipeRing();
  zoom = (float)(viewHeight / 2);
  normalizeVec4(lightDirection);

  if (options.meshFile) platformQueueChooserAnswer(options.meshFile);
  if (options.scriptFile && !scriptOpen(options.scriptFile)) {
    platformMessageBox("Cannot read the script.");
    *exitCode = 2;
    return false;
  }
  if (chooseStartupMeshFile() != startupMeshFileRead) return false;
  if (!buildMeshFromFileData()) {
    // A 3DS image was checked when it was chosen; what fails here is an ASC
    // image its reader rejects, or the memory (already reported).
    if (!meshBuildOutOfMemory) platformMessageBox("Not an 3d object file or read error.");
    return false;
  }
  prepareMesh(false);
  prepareLightsAndImages();
  drawPanel();
  return true;
}

void shutdownSystem() {
  releaseMeshStore(meshStoreWhole);
  stopWorkerPool();
  platformDestroyWindow();
  platformShutdown();
}
