// Start-up in its fixed order: desktop metrics and layout, the per-pixel
// buffers, the window, the worker pool, the one-time tables, the start-up mesh and its
// preparation, lights and images, the panel. Shutdown releases the mesh and
// the window.
#include <cmath>
#include <cstdio>
#include <string>

#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/long_work.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/long_pipe.h"
#include "shell/mesh_file_actions.h"
#include "render/screen.h"
#include "shell/panel.h"
#include "shell/settings.h"
#include "core/worker_fanout.h"
#include "shell/status.h"

bool startSystem(const StartupOptions& options, int* exitCode) {
  *exitCode = 0;
  resetButtonTable();
  int desktopWidth = 0, desktopHeight = 0;
  if (options.progressReports) printProgressReports();
  if (!platformInit(options.platform, &desktopWidth, &desktopHeight)) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  int usableWidth = 0, usableHeight = 0;
  const bool sizeGiven = options.platform.screenWidth > 0 || options.platform.screenHeight > 0;
  if (!sizeGiven && platformUsableArea(&usableWidth, &usableHeight))
    fitDesktopToUsableArea(&desktopWidth, &desktopHeight, usableWidth, usableHeight);
  setScreenMetrics(desktopWidth, desktopHeight);
  if (screen.viewWidth < 16 || screen.viewHeight < 16 || !allocateScreenBuffers()) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  if (!platformCreateWindow(windowTitle().c_str(), screen.screenWidth, screen.screenHeight + 30)) {
    platformMessageBox("Startup failed.");
    *exitCode = 1;
    return false;
  }
  startWorkerPool();
  prepareOneTimeTables();
  placePipeRing();
  viewTransform.zoom = startZoom();
  normalizeVec4(viewTransform.lightDirection);

  if (options.meshFile) platformQueueChooserAnswer(options.meshFile);
  if (options.scriptFile && !scriptOpen(options.scriptFile)) {
    platformMessageBox("Cannot read the script.");
    *exitCode = 2;
    return false;
  }
  std::string reason;
  const StartupMeshFileResult chosen = chooseStartupMeshFile(&reason);
  if (chosen == startupMeshFileUnreadable) {
    // The message has been shown; a file named on the command line is also
    // reported on standard error, for the shell that ran the program.
    if (options.meshFile)
      std::fprintf(stderr, "%s: cannot read '%s': %s\n", options.programName, options.meshFile, reason.c_str());
    *exitCode = 1;
  }
  if (chosen != startupMeshFileRead) return false;
  // The mesh was read when it was chosen; what can fail here is the memory
  // (already reported).
  if (!buildMeshFromFileData(meshStore)) {
    *exitCode = 1;
    return false;
  }
  prepareMesh(meshStore, false, texProjectionSetting());
  showMeshFileInTitle();
  prepareLightsAndImages(buttonOption(buttonBumps));
  drawPanel();
  reportSetAsideVertices(countNonFiniteVertices(meshStore.vertexPositions, meshStore.vertexCount));
  return true;
}

void shutdownSystem() {
  releaseMeshStore(meshStoreWhole);
  stopWorkerPool();
  platformDestroyWindow();
  platformShutdown();
}
