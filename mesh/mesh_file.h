// Mesh files: the start-up choice of the mesh file, whose bytes are kept in
// meshFiles.loaded.data to rebuild the "file" object later, and the run-time loading
// of a further 3DS file that replaces the current mesh or is merged into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/mesh_format.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"

// The mesh file read last, replaced only by a successful read.
struct LoadedMeshFile {
  uint8_t* data = nullptr;      // page memory from readWholeFile, with its spare zero bytes
  size_t size = 0;
  MeshFileKind kind = threeDs;  // the format its content (or name) gave
  std::string path;             // start-up or a later load; "" when none has been
};
// The one open-file dialog record for mesh files: the remembered path (the
// dialog opens with it filled in) and the filter list, ending with a null.
struct MeshFileDialog {
  char path[260];
  const FileFilter* filters;
};

// The mesh files of the run: the one read last and the dialog that chooses
// them. Written by the readers' entry points below (the dialog's path by the
// dialog); the loaded file's bytes are read again by the objects built from
// it, its path by the shell's save and title.
struct MeshFiles {
  LoadedMeshFile loaded;
  MeshFileDialog dialog;
};
extern MeshFiles meshFiles;

enum StartupMeshFileResult {
  startupMeshFileRead,        // meshFiles.loaded.data, meshFiles.loaded.size and meshFiles.loaded.kind hold the file
  startupMeshFileCancelled,   // the system ends without a message
  startupMeshFileUnreadable,  // the message has been shown; the system ends
};

// Shows the dialog, reads the chosen file whole and reads its mesh (any
// format of mesh_format.h, which must hold at least one vertex with finite
// coordinates); the mesh
// waits for buildMeshFromFileData. On failure shows "Not an 3d object file
// or read error." with a second line "PATH: REASON" ("Memory fail." when
// the file's image cannot be had), gives the reason in *reason when asked,
// and leaves meshFiles.loaded.data as it was. On success asks for a repaint.
StartupMeshFileResult chooseStartupMeshFile(std::string* reason = nullptr);

// Builds the mesh in STORE from meshFiles.loaded.data: the store re-created for the
// file's counts and the file's vertices and faces copied in (the mesh the
// start-up choice read, or the kept bytes read again); prepareMesh is the
// caller's. False when the image is rejected or the store cannot be
// allocated ("Memory fail." shown); the mesh in STORE is then untouched.
bool buildMeshFromFileData(MeshStore& store);

enum MeshLoadMode { meshLoadReplace, meshLoadMerge };

struct MeshFileAdded {
  int32_t vertices;
  int32_t faces;
};

// Shows the dialog and loads a mesh file of any format into the
// mesh in STORE: replace, or merge (both parts fitted to the unit cube, the new faces'
// indices raised by the existing vertex count). Gives the numbers of vertices
// and faces added. Cancel, a file that cannot be read, is rejected or holds
// no vertex (or none with finite coordinates), and any allocation failure
// give (0, 0), and the counts, the
// store's arrays and meshFiles.loaded.data stay exactly as they were. Every failure
// but the cancel shows its message ("Memory fail.", or "Not an 3d object
// file or read error." with the line "PATH: REASON").
// The caller stores the merged counts and runs prepareMesh and
// releaseAnalysisData, after a failure as well.
// A load asked to stop (core/progress.h) gives (0, 0) with the reason
// "cancelled" and no message.
MeshFileAdded loadMeshFile(MeshStore& store, MeshLoadMode mode);
// The open-file dialog for mesh files alone (meshFiles.dialog); false on cancel.
bool chooseMeshFile();
// The same for the file at `path`, without the dialog; *reason (when given)
// says why a load failed.
MeshFileAdded loadMeshFileAt(MeshStore& store, const char* path, MeshLoadMode mode, std::string* reason = nullptr);

// The file dialog's filter list: all meshes first, then one per format, then
// all files.
extern const FileFilter meshFileFilters[];
