// File actions of the shell.
//
// Saving writes the mesh as it stands (vertexPositions: the model, fitted
// into the cube -1 .. 1, before rotation and zoom), so what is saved reads
// back as the same mesh; `save obj.` keeps writing the mesh as last drawn.
#include "shell/mesh_file_actions.h"

#include <cstring>

#include "mesh/mesh_geometry.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "meshops/prepare_mesh.h"
#include "platform/file_chooser.h"
#include "platform/platform.h"
#include "core/progress.h"
#include "shell/app.h"
#include "shell/long_work.h"
#include "shell/mesh_rollback.h"
#include "shell/quit_guard.h"
#include "shell/result_line.h"
#include "shell/settings.h"
#include "shell/status.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"

namespace {

const FileFilter saveFilters[] = {
    {"STL binary (*.stl)", "*.stl"}, {"OBJ (*.obj)", "*.obj"},   {"PLY binary (*.ply)", "*.ply"},
    {"3DS (*.3ds)", "*.3ds"},        {"ASC (*.asc)", "*.asc"},   {"All files (*.*)", "*.*"},
    {nullptr, nullptr},
};

// The save dialog's remembered path, apart from the open dialog's.
char savePath[260];

// The load itself, once the file is known (path nullptr: the dialog was
// cancelled, which loads nothing and still prepares the mesh).
bool loadMeshFrom(MeshLoadMode mode, const char* path, std::string* reason) {
  if (!beginMeshChange(mode == meshLoadMerge ? "Merge (M)" : "Load (N)")) {
    if (reason) *reason = "Memory fail.";
    return false;
  }
  MeshFileAdded added = path ? loadMeshFileAt(meshStore, path, mode, reason) : MeshFileAdded{0, 0};
  const bool loaded = added.vertices > 0;
  if (!loaded) dropLastUndoStep();
  // (Once the file is read in, the load has settled: its preparation runs
  // whole.)
  if (mode == meshLoadMerge) {
    meshStore.mergedVertexCount = added.vertices;
    meshStore.mergedFaceCount = added.faces;
  }
  prepareMesh(meshStore, false, texProjectionSetting());
  if (mode == meshLoadReplace) meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  if (loaded)
    reportSetAsideVertices(countNonFiniteVertices(meshStore.vertexPositions + (meshStore.vertexCount - added.vertices), added.vertices));
  // A failed or cancelled load (its message shown) is no change at all: not
  // even the refit of the kept mesh.
  if (endMeshChange()) releaseAnalysisData();
  if (!loaded) return false;
  markMeshSaved();
  setResultLine((mode == meshLoadMerge ? "Merged " : "Loaded ") + chooserBaseName(path) + ": " +
                groupedDecimal((uint64_t)added.vertices) + " vertices, " + groupedDecimal((uint64_t)added.faces) +
                " faces");
  return true;
}

}  // namespace

bool loadFurtherMesh(MeshLoadMode mode, const char* path, std::string* reason) {
  if (reason) reason->clear();
  clearResultLine();
  // The dialog belongs to the window's thread; the load goes on beside it.
  if (!path && chooseMeshFile()) path = meshFiles.dialog.path;
  if (!path) return loadMeshFrom(mode, nullptr, reason);
  bool loaded = false;
  if (!runLongWork(mode == meshLoadMerge ? "Merge (M)" : "Load (N)",
                   [&] { loaded = loadMeshFrom(mode, path, reason); }) &&
      reason)
    *reason = "cancelled";
  if (loaded) showMeshFileInTitle();
  return loaded;
}

bool saveMeshAs(const char* path) {
  clearResultLine();
  if (!path) {
    if (savePath[0] == 0 && !meshFiles.loaded.path.empty()) {
      // Beside the mesh file, named like it, the extension to be chosen.
      std::string start = meshFiles.loaded.path.substr(0, meshFiles.loaded.path.rfind('.'));
      if (start.size() < sizeof savePath) std::memcpy(savePath, start.c_str(), start.size() + 1);
    }
    if (!platformChooseSaveFile(savePath, (int)sizeof savePath, saveFilters)) return false;
    path = savePath;
  }
  bool saved = false;
  runLongWork("Save", [&] {
    saved = saveMeshFile(path, MeshView{meshStore.vertexPositions, meshStore.vertexCount, meshStore.faceVertices, meshStore.faceCount});
  });
  if (!saved) return false;
  markMeshSaved();
  setResultLine("Saved " + chooserBaseName(path) + ": " + std::to_string(meshStore.vertexCount) + " vertices, " +
                std::to_string(meshStore.faceCount) + " faces");
  return true;
}

void quitProgram() {
  if (meshChangedSinceSaved() && quitGuardAsks() && !askQuitWithoutSaving()) return;
  platformPostQuit(0);
}

std::string windowTitle() {
#if defined(TAMINEL_BUILD_SSE3)
  std::string title = "Taminel SSE3";
#else
  std::string title = "Taminel";
#endif
  if (!meshFiles.loaded.path.empty()) title += " - " + chooserBaseName(meshFiles.loaded.path);
  return title;
}

void showMeshFileInTitle() { platformSetWindowTitle(windowTitle().c_str()); }
