// Mesh files: the start-up choice of the mesh file, whose bytes are kept in
// meshFileData to rebuild the "file" object later, and the run-time loading
// of a further 3DS file that replaces the current mesh or is merged into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

enum MeshFileKind { threeDs, asc };

// The bytes of the last mesh file read (page memory from readWholeFile, with
// its spare zero bytes), replaced only by a successful read.
extern uint8_t* meshFileData;
extern size_t meshFileSize;
extern MeshFileKind meshFileKind;  // threeDs when the first word is 0x4D4D

// The one open-file dialog record for mesh files: the remembered path (the
// dialog opens with it filled in) and the filter list, ending with a null.
struct MeshFileDialog {
  char path[260];
  const FileFilter* filters;
};
extern MeshFileDialog meshFileDialog;

enum StartupMeshFileResult {
  startupMeshFileRead,        // meshFileData, meshFileSize and meshFileKind hold the file
  startupMeshFileCancelled,   // the system ends without a message
  startupMeshFileUnreadable,  // the message has been shown; the system ends
};

// Shows the dialog and reads the chosen file whole. A 3DS image must pass the
// counting pass and hold at least one vertex; any other image is an ASC file,
// which its own reader checks when the mesh is built. On failure shows "Not an
// 3d object file or read error." ("Memory fail." when the file's image cannot
// be had) and leaves meshFileData as it was. On
// success asks for a repaint.
StartupMeshFileResult chooseStartupMeshFile();

// Builds the current mesh from meshFileData (3DS or ASC): the counting pass sets
// vertexCount and faceCount, a whole allocateMeshStore, then the reading pass
// into vertexPositions and faceVertices; prepareMesh is the caller's. False
// when the image is rejected or the store cannot be allocated ("Memory
// fail." shown); the current mesh is then untouched. False too when no
// vertex read has finite coordinates; the store then holds what was read
// (only the start-up file can be such: later loads refuse one before it is
// kept).
bool buildMeshFromFileData();
// Set by buildMeshFromFileData when it failed for want of memory (the
// message has been shown) rather than for the file's content.
extern bool meshBuildOutOfMemory;

enum MeshLoadMode { meshLoadReplace, meshLoadMerge };

struct MeshFileAdded {
  int32_t vertices;
  int32_t faces;
};

// Shows the dialog and loads a 3DS file into the current mesh: replace, or
// merge (both parts fitted to the unit cube, the new faces' indices raised by
// the existing vertex count). Gives the numbers of vertices and faces added.
// Cancel, a file that cannot be read, is rejected or holds no vertex (or no
// vertex with finite coordinates), and any
// allocation failure give (0, 0), and the counts, the store's arrays and
// meshFileData stay exactly as they were. Every failure but the cancel shows
// its message ("Memory fail." or "Not an 3d object file or read error.").
// The caller stores the merged counts and runs prepareMesh and
// releaseAnalysisData, after a failure as well.
MeshFileAdded loadMeshFile(MeshLoadMode mode);
