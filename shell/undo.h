// Undo and redo of mesh changes. Before every change the window procedure
// and the button actions call recordUndoStep, which keeps a copy of what the
// change replaces: positions, faces, the counts, the merged counts and the
// current object (the `cur object` and `bezier sr.` options with the Bezier
// control points). Ctrl+Z puts the latest copy back, Ctrl+Shift+Z and Ctrl+Y
// re-apply what was undone; a new change forgets the redo steps.
#pragma once

#include <cstddef>
#include <cstdint>

struct MeshSnapshot;

// Bounds of the kept snapshots (undo and redo steps together); the oldest
// undo step goes first when a new one needs room.
constexpr int undoStepLimit = 32;
// Bytes of snapshot arrays kept at most: 1 GiB unless a test sets less.
size_t undoMemoryLimit();
void setUndoMemoryLimit(size_t bytes);

// Keeps a snapshot of the current mesh under LABEL (the button label or key
// name shown as "Undo: LABEL"), to be called right before a change. A
// snapshot that cannot be had shows "Memory fail."; the change then goes on
// without an undo step. The redo steps are forgotten once the change is
// known to have happened (the next record, undo or redo).
void recordUndoStep(const char* label);
// The change recorded last did not happen after all (cancelled, failed, or
// it left the mesh as it was): its step goes and the redo steps stay.
void dropLastUndoStep();

// The mesh copy of the step recorded right before (by beginMeshChange,
// shell/mesh_rollback.h), held for the change that follows so that it needs
// no copy of its own to put the mesh back (nullptr
// when that record kept none). The step keeps owning the copy; a
// dropLastUndoStep during the change keeps it aside until the hold ends.
// heldRecordedMesh tells where it is now; the hold ends with
// releaseRecordedMesh (or the next record, undo, redo or clear), which frees
// a copy kept aside.
MeshSnapshot* holdRecordedMesh();
MeshSnapshot* heldRecordedMesh();
void releaseRecordedMesh();

// Put back the mesh before the latest change, or re-apply the latest undone
// one. The restored mesh gets its derived arrays rebuilt and the analysis
// data released, as a replaced mesh does; then the progress line says
// "Undo: LABEL" or "Redo: LABEL". False when there is nothing to do, or when
// the derived arrays cannot be had ("Memory fail."; the mesh stays).
bool undoLastChange();
bool redoLastChange();

// Forgets every step and frees the snapshots.
void clearUndoHistory();

// Whether the mesh differs from the one last loaded or saved (at start-up:
// the start-up mesh): every change that made an undo step makes it differ,
// undo and redo back to the saved mesh make it the same again.
bool meshChangedSinceSaved();
// The current mesh is the one in its file now (after a load or a save).
void markMeshSaved();

// The state of the history: numbers of usable steps, snapshot bytes kept,
// and the label of the step the next undo would take back ("" when none).
int undoStepCount();
int redoStepCount();
size_t undoSnapshotBytes();
const char* nextUndoLabel();
