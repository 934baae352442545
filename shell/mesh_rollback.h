// A copy of the current mesh kept across one change of it (a button action,
// the keys M and N, a chunk click), so that a change that runs out of memory
// part-way leaves the mesh exactly as it was.
#pragma once

// Records the undo step of the change under undoLabel (recordUndoStep; none
// for nullptr) and keeps what a failed change puts back: the positions,
// faces and counts (the undo step's copy when one was kept, else a copy of
// its own), the edge table and the activated button's option. False after
// "Memory fail." (no copy could be had): the change must not run then, and
// its undo step is dropped.
bool beginMeshChange(const char* undoLabel);
// Ends the change begun last. When a message box was shown meanwhile (the
// "Memory fail." of one of its operations), or the change was asked to stop
// (core/progress.h), the copy is put back: positions,
// faces, counts and the activated button's option as before, the derived
// arrays rebuilt for them (not refitted) and the change's undo step dropped;
// false then. Chunk labels and collided-edge flags still there describe the
// restored mesh, which is the one they were made for. Otherwise the copy goes; true.
bool endMeshChange();
// The messages shown so far in the change are not its failure (a file
// dialog's refusal of a path, before a load that then succeeded): only later
// ones make endMeshChange put the copy back.
void overlookMeshChangeMessages();
