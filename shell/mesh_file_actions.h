// The shell's file actions: loading a further mesh (keys N and M, Ctrl+O,
// the script's open and merge), Save As (Ctrl+S, the script's save), the one
// way out (Escape, Ctrl+Q, closing the window) and the window title.
#pragma once

#include <string>

#include "mesh/mesh_file.h"

// Loads the mesh at `path` (nullptr: the one the dialog gives) into the
// current mesh, as one undoable change; a cancelled or failed load changes
// nothing. True when a mesh was loaded; *reason (when given) says why not
// ("" for a cancel).
bool loadFurtherMesh(MeshLoadMode mode, const char* path, std::string* reason = nullptr);

// Writes the current mesh to `path` (nullptr: the save dialog) in the format
// of its extension, and shows "Saved NAME: V vertices, F faces" as the
// result line. True when it was written. Loading and saving run as long
// work (shell/long_work.h) after the dialog; a cancelled one changes
// nothing, with the reason "cancelled".
bool saveMeshAs(const char* path);

// Ends the run (exit code 0); in the window, when the mesh has changed
// since it was loaded or saved, only after "Quit without saving? (Y/N)" is
// answered Y.
void quitProgram();

// "Taminel" (or "Taminel SSE3" for that build), then " - NAME" for the mesh
// file read last.
std::string windowTitle();
void showMeshFileInTitle();
