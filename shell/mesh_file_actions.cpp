// File actions of the shell.
//
// Saving writes the mesh as it stands (vertexPositions: the model, fitted
// into the cube -1 .. 1, before rotation and zoom), so what is saved reads
// back as the same mesh; `save obj.` keeps writing the mesh as last drawn.
#include "shell/mesh_file_actions.h"

#include <cstring>

#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "meshops/prepare_mesh.h"
#include "platform/file_chooser.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/mesh_rollback.h"
#include "shell/settings.h"
#include "shell/status.h"
#include "shell/undo.h"

namespace {

const FileFilter saveFilters[] = {
    {"STL binary (*.stl)", "*.stl"}, {"OBJ (*.obj)", "*.obj"},   {"PLY binary (*.ply)", "*.ply"},
    {"3DS (*.3ds)", "*.3ds"},        {"ASC (*.asc)", "*.asc"},   {"All files (*.*)", "*.*"},
    {nullptr, nullptr},
};

// The save dialog's remembered path, apart from the open dialog's.
char savePath[260];

// The "Saved ..." line; "" when none is shown.
std::string savedLineText;

}  // namespace

bool loadFurtherMesh(MeshLoadMode mode, const char* path, std::string* reason) {
  if (reason) reason->clear();
  recordUndoStep(mode == meshLoadMerge ? "Merge (M)" : "Load (N)");
  if (!beginMeshChange()) {
    if (reason) *reason = "Memory fail.";
    return false;
  }
  MeshFileAdded added = path ? loadMeshFileAt(path, mode, reason) : loadMeshFile(mode);
  const bool loaded = added.vertices > 0;
  if (!loaded)
    dropLastUndoStep();
  else
    overlookMeshChangeMessages();  // the dialog may have refused a path first
  if (mode == meshLoadMerge) {
    mergedVertexCount = added.vertices;
    mergedFaceCount = added.faces;
  }
  prepareMesh(false, texProjectionSetting());
  if (mode == meshLoadReplace) mergedVertexCount = mergedFaceCount = 0;
  if (loaded)
    reportSetAsideVertices(countNonFiniteVertices(vertexPositions + (vertexCount - added.vertices), added.vertices));
  // A failed load (its message shown) is no change at all: not even the
  // refit of the kept mesh.
  if (endMeshChange()) releaseAnalysisData();
  if (loaded) showMeshFileInTitle();
  return loaded;
}

bool saveMeshAs(const char* path) {
  clearSavedLine();
  if (!path) {
    if (savePath[0] == 0 && !meshFilePath.empty()) {
      // Beside the mesh file, named like it, the extension to be chosen.
      std::string start = meshFilePath.substr(0, meshFilePath.rfind('.'));
      if (start.size() < sizeof savePath) std::memcpy(savePath, start.c_str(), start.size() + 1);
    }
    if (!platformChooseSaveFile(savePath, (int)sizeof savePath, saveFilters)) return false;
    path = savePath;
  }
  if (!saveMeshFile(path, MeshView{vertexPositions, vertexCount, faceVertices, faceCount})) return false;
  savedLineText = "Saved " + chooserBaseName(path) + ": " + std::to_string(vertexCount) + " vertices, " +
                  std::to_string(faceCount) + " faces";
  return true;
}

void clearSavedLine() {
  if (savedLineText.empty()) return;
  savedLineText.clear();
  clearStatus();
}

void drawSavedLine(int x, int width) {
  const int room = width / 8;
  if (savedLineText.empty() || room <= 0) return;
  const int length = (int)savedLineText.size() < room ? (int)savedLineText.size() : room;
  platformDrawText(x, 10, savedLineText.c_str(), length);
}

const std::string& savedLine() { return savedLineText; }

void quitProgram() { platformPostQuit(0); }

std::string windowTitle() {
#if defined(TAMINEL_BUILD_SSE3)
  std::string title = "Taminel SSE3";
#else
  std::string title = "Taminel";
#endif
  if (!meshFilePath.empty()) title += " - " + chooserBaseName(meshFilePath);
  return title;
}

void showMeshFileInTitle() { platformSetWindowTitle(windowTitle().c_str()); }
