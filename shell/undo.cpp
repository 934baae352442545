// The undo history: two stacks of whole-mesh snapshots. A recorded step is a
// MeshSnapshot (positions, faces and counts) plus the current object. The
// change that follows a record puts the mesh back from that same copy when
// it fails (holdRecordedMesh), so a change copies the mesh once. Undo and redo
// move no records: the snapshot's arrays become the mesh arrays and the
// arrays they replace become the snapshot of the opposite stack, so undo and
// redo need no memory of their own.
//
// The restored geometry is exactly what the user had before, already fitted
// to the unit cube (or, for a Bezier surface, deliberately not fitted), so it
// is not fitted again: the fit uses the approximate reciprocal and would move
// every position by a rounding step. The other steps of prepareMesh run as
// they do there: normals, texture coordinates and the edge table.
#include "shell/undo.h"

#include <cstdio>
#include <cstring>

#include "mesh/bezier_data.h"
#include "mesh/bezier_state.h"
#include "mesh/mesh_snapshot.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/panel.h"
#include "shell/settings.h"
#include "shell/result_line.h"
#include "shell/status.h"
#include "shell/window_procedure.h"

namespace {

size_t memoryLimit = (size_t)1 << 30;

// A step: the mesh snapshot and the current object it belongs to.
struct UndoStep {
  MeshSnapshot mesh;
  uint8_t currentObject, bezierOption;  // options of `cur object` and `bezier sr.`
  bool hasBezierData;
  BezierSurface surface;
  int32_t controlPointCount;
  Vec3 controlPoints[maxBezierControlPoints];
  char label[12];
  uint32_t serial;  // names the mesh the change made; travels with the label
};

UndoStep undoSteps[undoStepLimit];
UndoStep redoSteps[undoStepLimit];
int undoCount = 0, redoCount = 0;

// The mesh copy of the step recorded last while a change holds it for its
// rollback: the step's own, or (after dropLastUndoStep) droppedMesh, which
// is freed when the hold ends.
MeshSnapshot* heldMesh = nullptr;
MeshSnapshot droppedMesh;

// Which mesh is current, to tell whether it is the one last loaded or saved:
// the serial of the change that made it (the top undo step's), or of the
// oldest change dropped from the history, 0 before any. A change made
// without a step (its snapshot could not be had) counts as a change until
// the next save.
uint32_t nextSerial = 1;
uint32_t baseSerial = 0;
uint32_t savedSerial = 0;
bool changedWithoutStep = false;

uint32_t currentSerial() { return undoCount > 0 ? undoSteps[undoCount - 1].serial : baseSerial; }

// After a record the redo steps belong to a change that may still be
// dropped; they go once the change is known to have happened.
bool redoStepsStale = false;
enum RecordState { noRecord, recordKept, recordFailed };
RecordState lastRecord = noRecord;

// Bytes of the snapshot arrays of both stacks.
size_t keptBytes() {
  size_t bytes = 0;
  for (int i = 0; i < undoCount; ++i) bytes += meshSnapshotBytes(undoSteps[i].mesh);
  for (int i = 0; i < redoCount; ++i) bytes += meshSnapshotBytes(redoSteps[i].mesh);
  return bytes;
}

void freeRedoSteps() {
  while (redoCount > 0) releaseMeshSnapshot(redoSteps[--redoCount].mesh);
  redoStepsStale = false;
}

void dropOldestUndoStep() {
  baseSerial = undoSteps[0].serial;
  releaseMeshSnapshot(undoSteps[0].mesh);
  std::memmove(&undoSteps[0], &undoSteps[1], sizeof(UndoStep) * (size_t)(undoCount - 1));
  --undoCount;
}

// The change recorded last is known to have happened: its stale redo steps go.
void settle() {
  releaseRecordedMesh();
  if (redoStepsStale) freeRedoSteps();
  lastRecord = noRecord;
}

// The two panel options as they were before the change: the button whose
// activation runs the action has already advanced its option.
uint8_t optionBeforeActivation(uint16_t id) {
  const ButtonRecord& b = button(id);
  if (buttonPanel.activeCommand != id || b.optionCount == 0 || b.optionCount == 255) return b.currentOption;
  return (uint8_t)((b.currentOption + b.optionCount - 1) % b.optionCount);
}

// Current object and Bezier data into s.
void takeObjectState(UndoStep& s, bool beforeActivation) {
  s.currentObject = beforeActivation ? optionBeforeActivation(buttonCurrentObject) : buttonOption(buttonCurrentObject);
  s.bezierOption = beforeActivation ? optionBeforeActivation(buttonBezierSurface) : buttonOption(buttonBezierSurface);
  s.hasBezierData = bezier.bezierControlPoints != nullptr;
  s.surface = bezier.bezierSurface;
  s.controlPointCount = s.hasBezierData ? bezier.bezierControlPointCount : 0;
  if (s.controlPointCount > 0)
    std::memcpy(s.controlPoints, bezier.bezierControlPoints, sizeof(Vec3) * (size_t)s.controlPointCount);
}

void putBackObjectState(const UndoStep& s) {
  button(buttonCurrentObject).currentOption = s.currentObject;
  button(buttonBezierSurface).currentOption = s.bezierOption;
  if (s.hasBezierData) {
    if (!bezier.bezierControlPoints || bezier.bezierSurface != s.surface) selectBezierSurface(bezier, s.surface);
    std::memcpy(bezier.bezierControlPoints, s.controlPoints, sizeof(Vec3) * (size_t)s.controlPointCount);
  } else {
    bezier.bezierControlPoints = nullptr;  // as before the first surface
    bezier.bezierControlPointCount = 0;
  }
}

// Takes the live mesh and the current object into s.
void takeLiveStep(UndoStep& s) {
  takeLiveMesh(meshStore, s.mesh);
  takeObjectState(s, false);
}

// Installs the arrays of s as the mesh (s no longer owns them).
void installStep(UndoStep& s) {
  putBackMeshSnapshot(meshStore, s.mesh);
  putBackObjectState(s);
}

// prepareMesh without the fit: normals, texture coordinates, edge table.
void rebuildRestoredMesh() {
  DerivedArrayOptions options;
  options.texProjection = texProjectionSetting();
  rebuildDerivedArrays(meshStore, options);
}

// Moves the top step of `from` into the mesh and the replaced mesh onto
// `to`, then rebuilds the derived arrays for the restored counts. When any of
// that runs out of memory ("Memory fail." shown) the swap is reversed: the
// mesh, its derived arrays and both stacks stay as they were.
bool swapStep(UndoStep* from, int* fromCount, UndoStep* to, int* toCount, const char* verb) {
  if (*fromCount == 0) return false;
  UndoStep& step = from[*fromCount - 1];
  char text[32];
  std::snprintf(text, sizeof text, "%s: %s", verb, step.label);

  const unsigned messages = platformMessageBoxCount();
  UndoStep replaced;
  takeLiveStep(replaced);
  std::memcpy(replaced.label, step.label, sizeof replaced.label);
  replaced.serial = step.serial;
  installStep(step);
  bool restored = allocateMeshStore(keepGeometry);
  if (restored) {
    rebuildRestoredMesh();
    restored = platformMessageBoxCount() == messages;
  }
  if (!restored) {
    takeLiveStep(step);
    std::memcpy(step.label, replaced.label, sizeof step.label);
    installStep(replaced);
    // A failed allocation keeps the derived arrays it would have replaced.
    if (meshStoreHoldsCounts() || allocateMeshStore(keepGeometry)) {
      rebuildRestoredMesh();
    } else {
      releaseMeshStore(meshStoreWhole);
      meshStore.vertexCount = meshStore.faceCount = meshStore.edgeCount = 0;
    }
    return false;
  }
  --*fromCount;
  to[(*toCount)++] = replaced;
  // The replaced arrays may be larger than the restored ones: the oldest
  // undo steps make room, and a mesh beyond the bound by itself is not kept.
  const int keep = to == undoSteps ? 1 : 0;
  while (keptBytes() > memoryLimit && undoCount > keep) dropOldestUndoStep();
  if (keptBytes() > memoryLimit) {
    releaseMeshSnapshot(to[--*toCount].mesh);
    if (to == undoSteps) changedWithoutStep = true;  // the step that named the mesh went
    platformMessageBox("Memory fail.");
  }
  releaseAnalysisData();
  drawPanel();
  setResultLine(text);
  return true;
}

}  // namespace

void recordUndoStep(const char* label) {
  settle();
  // Whatever happens to the snapshot, the change makes the redo steps stale.
  redoStepsStale = redoCount > 0;
  lastRecord = recordFailed;
  const size_t need = vertexPositionsBytes(meshStore.vertexCount) + faceVerticesBytes(meshStore.faceCount);
  if (need > memoryLimit) {
    changedWithoutStep = true;
    platformMessageBox("Memory fail.");
    return;
  }
  // Make room: the stale redo steps first, then the oldest undo steps.
  while (undoCount + redoCount >= undoStepLimit || keptBytes() + need > memoryLimit) {
    if (redoCount > 0)
      freeRedoSteps();
    else
      dropOldestUndoStep();
  }
  UndoStep& s = undoSteps[undoCount];
  if (!takeMeshSnapshot(meshStore, s.mesh)) {
    changedWithoutStep = true;
    platformMessageBox("Memory fail.");
    return;
  }
  takeObjectState(s, true);
  s.serial = nextSerial++;
  std::snprintf(s.label, sizeof s.label, "%s", label);
  for (size_t n = std::strlen(s.label); n > 0 && s.label[n - 1] == ' '; --n) s.label[n - 1] = 0;
  ++undoCount;
  lastRecord = recordKept;
}

void dropLastUndoStep() {
  if (lastRecord == recordKept && undoCount > 0) {
    MeshSnapshot& mesh = undoSteps[--undoCount].mesh;
    if (heldMesh == &mesh) {
      // The change that holds the copy may still put it back.
      droppedMesh = mesh;
      mesh = MeshSnapshot();
      heldMesh = &droppedMesh;
    } else {
      releaseMeshSnapshot(mesh);
    }
  }
  lastRecord = noRecord;
  redoStepsStale = false;
}

bool undoLastChange() {
  settle();
  return swapStep(undoSteps, &undoCount, redoSteps, &redoCount, "Undo");
}

bool redoLastChange() {
  settle();
  return swapStep(redoSteps, &redoCount, undoSteps, &undoCount, "Redo");
}

void clearUndoHistory() {
  baseSerial = currentSerial();
  releaseRecordedMesh();
  freeRedoSteps();
  while (undoCount > 0) releaseMeshSnapshot(undoSteps[--undoCount].mesh);
  lastRecord = noRecord;
}

MeshSnapshot* holdRecordedMesh() {
  releaseRecordedMesh();
  if (lastRecord == recordKept && undoCount > 0) heldMesh = &undoSteps[undoCount - 1].mesh;
  return heldMesh;
}

MeshSnapshot* heldRecordedMesh() { return heldMesh; }

void releaseRecordedMesh() {
  releaseMeshSnapshot(droppedMesh);
  heldMesh = nullptr;
}

void markMeshSaved() {
  savedSerial = currentSerial();
  changedWithoutStep = false;
}

bool meshChangedSinceSaved() { return changedWithoutStep || currentSerial() != savedSerial; }

int undoStepCount() { return undoCount; }
int redoStepCount() { return redoStepsStale ? 0 : redoCount; }
size_t undoMemoryLimit() { return memoryLimit; }
void setUndoMemoryLimit(size_t bytes) { memoryLimit = bytes; }

size_t undoSnapshotBytes() { return keptBytes(); }
const char* nextUndoLabel() { return undoCount > 0 ? undoSteps[undoCount - 1].label : ""; }
