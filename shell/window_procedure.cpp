// The window procedure: keys and mouse feed the command panel and the
// viewport drags; after every message the action of the button activated by
// it runs (runButtonAction), so an activation is acted upon within the
// message that caused it. The mesh changes only here, between frames.
//
// Each mouse handler works through its steps in a fixed order; the chunk
// clicks, the control-point, marker, target-area and element drags and the
// texture shift of the editing tools take their places among these steps.
#include "shell/window_procedure.h"

#include <string>

#include "core/progress.h"
#include "core/random.h"
#include "mesh/analysis.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "mesh/raw_texture.h"
#include "meshops/prepare_mesh.h"
#include "render/frame_driver.h"
#include "render/generated_images.h"
#include "render/lights.h"
#include "meshops/texcoords.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "shell/mesh_actions.h"
#include "shell/mesh_file_actions.h"
#include "shell/mesh_rollback.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "shell/button_hover.h"
#include "shell/help_overlay.h"
#include "shell/long_pipe.h"
#include "shell/long_work.h"
#include "shell/result_line.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "shell/statistics.h"
#include "shell/status.h"
#include "render/draw_text.h"
#include "shell/undo.h"
#include "shell/view_navigation.h"


namespace {

// Options of the buttons the handlers test.
constexpr int rotaryCustom = 3;
constexpr int pipeEditing = 1;
constexpr int editMeshOff = 0;
constexpr int targetAreaOff = 1;
constexpr int targetAreaOn = 0;
constexpr int chunkDeleting = 1;  // `Del. chunk` "del."
constexpr int rayCastedShadows = 22;

bool pipeEditorActive() { return buttonOption(buttonLongPipe) == pipeEditing; }

// Whether the control-point drag in progress has recorded its undo step.
bool controlPointStepRecorded = false;

bool elementDragActive() { return editing.draggedVertex != -1 || editing.draggedEdge != -1 || editing.draggedFace != -1; }

int16_t clampTo(int v, int16_t lo, int16_t hi) { return (int16_t)(v < lo ? lo : v > hi ? hi : v); }

// Ctrl+Z undoes the latest mesh change, Ctrl+Shift+Z and Ctrl+Y redo; they
// are taken before the panel sees the key (Z and Y carry no button, and
// without Ctrl they do nothing). Not while a drag holds a pending change.
// Ctrl+S saves as, Ctrl+O opens (as N does) and Ctrl+Q quits; any other
// Ctrl+letter acts as the letter.
void keyPress(uint32_t first) {
  const uint16_t key = (uint16_t)(first & 0xFFFF);
  clearResultLine();
  const bool ctrl = (first & keyModCtrl) != 0;
  if (ctrl && key == 'S') {
    if (!elementDragActive() && !editing.controlPointDragActive) saveMeshAs(nullptr);
  } else if (ctrl && key == 'O') {
    if (!elementDragActive() && !editing.controlPointDragActive) loadFurtherMesh(meshLoadReplace, nullptr);
  } else if (ctrl && key == 'Q') {
    quitProgram();
  } else if (ctrl && (key == 'Z' || key == 'Y')) {
    if (!elementDragActive() && !editing.controlPointDragActive) {
      const bool redo = key == 'Y' || (first & keyModShift);
      if (redo ? redoStepCount() == 0 : undoStepCount() == 0)
        setResultLine(redo ? "Nothing to redo" : "Nothing to undo");
      else if (redo)
        redoLastChange();
      else
        undoLastChange();
    }
  } else if (key != keyUp) {
    pressHotkey(key);
    if (key == 'M') loadFurtherMesh(meshLoadMerge, nullptr);
    if (key == 'N') loadFurtherMesh(meshLoadReplace, nullptr);
    if (key == 'X') loadRawTexture(screen.texture);
    if (key == keyEscape) quitProgram();
  }
  runButtonAction();
}

void repaint() {
  drawPanel();
  platformShowImage(screen.frameBuffer, screen.viewWidth, 0, 30, screen.viewWidth, screen.viewHeight);
  drawStatistics();
  drawPlacementCanvas();
  showPlacementCanvas();
}

// The chunk number under the client point (x, y), when chunks are shown.
bool chunkUnderCursor(int16_t x, int16_t y, int32_t* k) {
  const int16_t vy = (int16_t)(y - 30);
  if (!pointInRect(x, vy, 0, 0, (int16_t)screen.viewWidth, (int16_t)screen.viewHeight)) return false;
  *k = screen.pickBuffer[(size_t)vy * screen.viewWidth + x];
  return *k != -1;
}

Vec3* elementModelArray() { return pipeEditorActive() ? pipeCurve.controlPoints : meshStore.vertexPositions; }
const Vec3* elementViewArray() { return pipeEditorActive() ? pipeCurve.screenPoints : meshStore.viewVertexPositions; }

void leftPress(int16_t x, int16_t y) {
  const bool chunksShown = buttonOption(buttonSearchChunks) == offOnOn;
  int32_t chunk;
  bool chunkClicked = false;
  if (buttonOption(buttonDeleteChunk) == chunkDeleting && chunksShown && chunkUnderCursor(x, y, &chunk)) {
    if (analysis.faceChunkIds) recordUndoStep("Del. chunk");
    deleteChunk(chunk);
    chunkClicked = true;
  }
  if (buttonOption(buttonInvertChunk) == offOnOn && chunksShown && chunkUnderCursor(x, y, &chunk)) {
    chunkClicked = true;
    if (beginMeshChange(analysis.faceChunkIds ? "Invert chn" : nullptr)) {
      invertChunk(chunk);
      prepareMesh(meshStore, false, texProjectionSetting());
      endMeshChange();
    }
  }
  // A press on a control-point handle belongs to that drag alone.
  if (buttonOption(buttonBezierEdit) == onOffOn && !editing.controlPointDragActive && pickControlPoint(x, y)) {
    controlPointStepRecorded = false;
    return;
  }
  if (buttonOption(buttonPlacementEdit) == onOffOn) pickMarker(x, y);
  bool taken = chunkClicked || editing.draggedMarker != 0;
  bool inViewTools = true;
  if (!pipeEditorActive()) {
    if (buttonOption(buttonRotary) == rotaryCustom && !orbitOwnsRotary()) {
      editing.windowDrags.rotateDragAnchor[0] = x;
      editing.windowDrags.rotateDragAnchor[1] = y;
    }
    if (buttonOption(buttonSetTargetArea) == targetAreaOff && buttonOption(buttonEditMesh) == editMeshOff)
      inViewTools = false;
  }
  // Inside the viewport, at the point (x - 1, y - 30), the target-area
  // corners and then the element drags of the mesh or the pipe take the press.
  if (inViewTools && x >= 1 && x <= screen.viewWidth && y >= 30 && y < screen.viewHeight + 30) {
    const int16_t p[2] = {(int16_t)(x - 1), (int16_t)(y - 30)};
    if (buttonOption(buttonSetTargetArea) == targetAreaOn && pickAreaCorner(p))
      taken = true;
    else
      startElementDrag(p, elementModelArray(), elementViewArray());
  }
  // A press that no tool took turns the object when the cursor moves.
  if (!taken && !elementDragActive()) orbitPress(x, y);
  panelPress(x, y);
}

// Returns false when a control-point or marker drag took the move alone
// (no default handling and no button action then).
bool cursorMove(int16_t x, int16_t y) {
  noteCursor(x, y);
  if (scrollDragActive()) panelMove(x, y);
  if (buttonOption(buttonBezierEdit) == onOffOn && editing.controlPointDragActive) {
    // The first move re-tessellates the surface: the drag's one undo step.
    if (!controlPointStepRecorded) recordUndoStep("b.der.edit");
    controlPointStepRecorded = true;
    moveControlPoint(x, y);
    return false;
  }
  if (buttonOption(buttonPlacementEdit) == onOffOn && editing.draggedMarker != 0) {
    moveMarker(x, y);
    return false;
  }
  orbitMove(x, y);
  if ((pipeEditorActive() || buttonOption(buttonRotary) == rotaryCustom) && editing.windowDrags.rotateDragAnchor[0] != 0) {
    editing.windowDrags.rotateDragVector[0] = (int16_t)((uint16_t)(x - editing.windowDrags.rotateDragAnchor[0]) >> 2);
    editing.windowDrags.rotateDragVector[1] = (int16_t)((uint16_t)(y - editing.windowDrags.rotateDragAnchor[1]) >> 2);
  }
  if (editing.draggedCorner != 0) moveAreaCorner(x, y);
  if (editing.windowDrags.rightDragActive) {
    // The texture moves by the step (rightDragLast - cursor).
    const int16_t dx = (int16_t)(editing.windowDrags.rightDragLast[0] - x), dy = (int16_t)(editing.windowDrags.rightDragLast[1] - y);
    editing.windowDrags.rightDragLast[0] = x;
    editing.windowDrags.rightDragLast[1] = y;
    shiftTexture(dx, dy);
  }
  if (elementDragActive()) {
    editing.dragCurrentPoint[0] = clampTo(x - 1, screen.dragClampMin[0], screen.dragClampMax[0]);
    editing.dragCurrentPoint[1] = clampTo(y - 30, screen.dragClampMin[1], screen.dragClampMax[1]);
  }
  return true;
}

void leftRelease(int16_t x, int16_t y) {
  panelEndScrollDrag();
  if (editing.controlPointDragActive) commitControlPoint();
  editing.draggedMarker = 0;
  if (!pipeEditorActive()) editing.windowDrags.rotateDragAnchor[0] = 0;
  orbitRelease();
  editing.draggedCorner = 0;
  if (elementDragActive()) {
    // Committed where the last frame showed it, if the release lands on a handle.
    const int16_t p[2] = {x, (int16_t)(y - 30)};
    const bool onMesh = !pipeEditorActive();  // the pipe's control points are no mesh change
    if (onMesh) recordUndoStep("edit mesh.");
    if (!commitElementDrag(p, elementModelArray(), elementViewArray()) && onMesh) dropLastUndoStep();
    editing.draggedVertex = editing.draggedFace = editing.draggedEdge = -1;
    editing.dragStartPoint[0] = editing.dragStartPoint[1] = 0;
    editing.dragCurrentPoint[0] = editing.dragCurrentPoint[1] = 0;
  }
  panelReleaseButton(x, y);
}

void rightPress(int16_t x, int16_t y) {
  if (pipeEditorActive()) {
    editing.windowDrags.rotateDragAnchor[0] = x;
    editing.windowDrags.rotateDragAnchor[1] = y;
  }
  editing.windowDrags.rightDragActive = true;
  editing.windowDrags.rightDragLast[0] = x;
  editing.windowDrags.rightDragLast[1] = y;
}

void rightRelease() {
  editing.windowDrags.rightDragActive = false;
  if (pipeEditorActive()) editing.windowDrags.rotateDragAnchor[0] = 0;
}

void drawModelAction(int mode) {
  if (mode == rayCastedShadows) {
    // The mode's one picture, drawn now; the frame loop then keeps showing
    // it, and its time stands as every following frame's (what `perf`
    // reports). Asked to stop, the picture is dropped and the mode before
    // stays.
    announceProgress("Calculating ray casted shadows ..");
    const double start = platformSeconds();
    renderFrame(meshStore, currentRenderSettings());
    lastRenderSeconds = platformSeconds() - start;
    if (progressSettleCancelled()) {
      ButtonRecord& b = button(buttonDrawModel);
      b.currentOption = (uint8_t)((b.currentOption + b.optionCount - 1) % b.optionCount);
      drawPanel();
    }
  }
  clearStatus();
  if (mode == 1) buildShadeMap();
}

// `Long pipe`: "edit" fits the control points into the unit cube for the
// editor; "calc" makes the tube of the curve the editor showed last the
// mesh; "off " brings back the mesh of the loaded file.
void longPipeAction(int option) {
  if (option == pipeEditing) {
    fitMeshToUnitCube(pipeCurve.controlPoints, pipeControlPointTotal());
    return;
  }
  if (!beginMeshChange("Long pipe")) return;
  if (option == 2) {
    buildPipeTube(meshStore, editorPipeCurve());
    meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
    prepareMesh(meshStore, false, texProjectionSetting());
    if (endMeshChange()) releaseAnalysisData();
    return;
  }
  // The file's mesh is built beside the tube and takes its place when it is
  // all there, so running out of memory keeps the tube.
  buildMeshFromFileData(meshStore);
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  prepareMesh(meshStore, false, texProjectionSetting());
  endMeshChange();
}

void saveObjectAction() {
  saveAsc(meshStore);
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
  save3ds(meshStore);
  meshStore.vertexCount = vertices;
  meshStore.faceCount = faces;
}

// The actions that can take long on a large mesh: they run as long work.
bool isLongAction(uint16_t id, int option) {
  switch (id) {
    case buttonDrawModel: return option == rayCastedShadows;
    case buttonLongPipe: return option != pipeEditing;
    case buttonMarkCollided:
    case buttonSearchChunks: return option == 1;
    case buttonDeleteChunk: return option == 2;
    case buttonSaveObject:
    case buttonDoDisplace:
    case buttonDoTriangulate:
    case buttonCurrentObject:
    case buttonBezierSurface:
    case buttonRemoveUnused:
    case buttonRemoveRedundant:
    case buttonRemoveInside:
    case buttonSmoothInside:
    case buttonClipFaces:
    case buttonCropFront: return true;
    default: return false;
  }
}

void runAction(uint16_t id, int option) {
  switch (id) {
    case buttonRotary: rotaryChosen(); break;  // its "cust" is the user's own
    case buttonZoomIn: viewTransform.zoom = viewTransform.zoom * zoomInFactor; break;
    case buttonZoomOut: viewTransform.zoom = viewTransform.zoom * zoomOutFactor; break;
    case buttonTexMapping: generateTexCoords(meshStore, texProjectionSetting()); break;
    case buttonRandomLight: randomizeLights(); break;
    case buttonDrawModel: drawModelAction(option); break;
    case buttonBumps: buildBumpMap(buttonOption(buttonBumps)); break;
    case buttonTexture: generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps)); break;  // the bump map follows the new texture
    case buttonSaveObject: saveObjectAction(); break;
    case buttonDoDisplace: displaceAction(); break;
    case buttonDoTriangulate: triangulateAction(); break;
    case buttonCurrentObject: currentObjectAction(); break;
    case buttonRandomShadow: randomizeShadowLight(); break;
    case buttonSetTargetColour: actionSettings.targetColour = option == 0 ? 0xFFFFFF : 0; break;
    case buttonDisplaceFactor: actionSettings.displacementFactor = displacementFactors[option]; break;
    case buttonBezierSurface: bezierSurfaceAction(); break;
    case buttonRemoveUnused: removeUnusedAction(); break;
    case buttonLongPipe: longPipeAction(option); break;
    case buttonPipeSegments: placePipeRing(); break;
    case buttonPipeQuality: actionSettings.pipeSamplesPerSegment = 4 * (option + 1); break;
    case buttonPlacementEdit:
      drawPlacementCanvas();
      showPlacementCanvas();
      break;
    case buttonRemoveRedundant: removeRedundantAction(); break;
    case buttonRemoveInside: removeInsideAction(); break;
    case buttonMarkCollided: markCollidedAction(option); break;
    case buttonSearchChunks: searchChunksAction(option); break;
    case buttonSmoothInside: smoothInsideAction(); break;
    case buttonClipFaces: clipFacesAction(); break;
    case buttonCropFront: cropFrontAction(); break;
    case buttonDeleteChunk: deleteChunkAction(option); break;
    default: break;  // settings read where they are used
  }
}

// The button's label without its padding.
std::string labelOf(uint16_t id) {
  std::string label = button(id).label;
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

std::string counted(int32_t n, const char* one, const char* many) {
  return groupedDecimal((uint64_t)(n > 0 ? n : 0)) + " " + (n == 1 ? one : many);
}

// The result line of a long action that ran to its end.
std::string actionResult(uint16_t id, bool failed, int32_t facesBefore, int32_t verticesBefore) {
  const std::string label = labelOf(id);
  if (failed) return label + ": failed";
  switch (id) {
    case buttonDrawModel: return "";
    case buttonMarkCollided: return label + ": " + counted(analysis.collidedEdgeCount, "collided edge", "collided edges");
    case buttonSearchChunks: return label + ": " + counted(analysis.chunkCount, "chunk", "chunks");
    case buttonSaveObject:
      return label + ": object.asc and object.3ds, " + counted(meshStore.vertexCount, "vertex", "vertices") + ", " +
             counted(meshStore.faceCount, "face", "faces");
    case buttonDoDisplace:
    case buttonSmoothInside:
      return label + ": " + counted(meshStore.vertexCount, "vertex", "vertices") + ", " + counted(meshStore.faceCount, "face", "faces");
    default:
      return label + ": " + groupedDecimal((uint64_t)facesBefore) + " -> " + counted(meshStore.faceCount, "face", "faces") +
             ", " + groupedDecimal((uint64_t)verticesBefore) + " -> " + counted(meshStore.vertexCount, "vertex", "vertices");
  }
}

}  // namespace

void randomizeShadowLight() {
  sceneLights.positions[0][0] = (float)nextRandom(-1000, 1000);
  sceneLights.positions[0][1] = (float)nextRandom(-1000, 1000);
  viewTransform.lightDirection[0] = (float)nextRandom(0, 255) / 255.0f;
  viewTransform.lightDirection[1] = (float)nextRandom(0, 255) / 255.0f;
  normalizeVec4(viewTransform.lightDirection);
}

// The chunk labels and collided-edge flags describe the mesh they were made
// for: whenever the mesh is replaced they go, and their buttons switch off.
void releaseAnalysisData() {
  releaseFaceChunkIds(analysis);
  releaseCollidedEdgeFlags(analysis);
  analysis.chunkCount = 0;
  analysis.collidedEdgeCount = 0;
  const bool switchedOff = buttonOption(buttonSearchChunks) == offOnOn || buttonOption(buttonMarkCollided) == offOnOn;
  if (buttonOption(buttonSearchChunks) == offOnOn) button(buttonSearchChunks).currentOption = offOnOff;
  if (buttonOption(buttonMarkCollided) == offOnOn) button(buttonMarkCollided).currentOption = offOnOff;
  if (switchedOff) drawPanel();  // the buttons show "off" at once
}

void runButtonAction() {
  const uint16_t id = buttonPanel.activeCommand;
  if (id == 0) return;
  clearResultLine();
  const int option = buttonOption(id);
  const Face* facesBefore = meshStore.faceVertices;
  const int32_t facesCountBefore = meshStore.faceCount, verticesBefore = meshStore.vertexCount, edgesBefore = meshStore.edgeCount;
  bool kept = true;  // false: cancelled, everything put back as it was
  if (isLongAction(id, option)) {
    const unsigned shown = platformMessageBoxCount();
    kept = runLongWork(labelOf(id).c_str(), [&] { runAction(id, option); });
    if (kept) setResultLine(actionResult(id, platformMessageBoxCount() != shown, facesCountBefore, verticesBefore));
  } else {
    runAction(id, option);
  }
  // Chunk labels and collided-edge flags are indexed by face and edge: once
  // an action has rebuilt the faces they describe a mesh that is gone (and
  // could be read past their end), so they go as when the mesh is replaced.
  if (kept && id != buttonMarkCollided && id != buttonSearchChunks &&
      (meshStore.faceVertices != facesBefore || meshStore.faceCount != facesCountBefore || meshStore.vertexCount != verticesBefore ||
       meshStore.edgeCount != edgesBefore))
    releaseAnalysisData();
  buttonPanel.activeCommand = 0;
}

intptr_t windowProcedure(uint32_t message, uint32_t first, uint32_t second) {
  const int16_t x = (int16_t)(second & 0xFFFF), y = (int16_t)(second >> 16);
  helpOverlaySeesMessage(message);
  switch (message) {
    case messageKeyDown:
      // The help overlay takes its keys first; Home has no button.
      if (helpOverlayTakesKey(first)) {
        runButtonAction();
      } else if ((first & 0xFFFF) == keyHome) {
        resetView();
        runButtonAction();
      } else {
        keyPress(first);
      }
      return 0;
    case messageChar: helpOverlayCharacter(first); break;
    case messageDestroy:
      quitProgram();
      runButtonAction();
      return 0;
    case messagePaint: repaint(); break;
    case messageLeftDown: leftPress(x, y); break;
    case messageMouseMove:
      if (!cursorMove(x, y)) return 0;
      break;
    case messageLeftUp: leftRelease(x, y); break;
    case messageRightDown: rightPress(x, y); break;
    case messageRightUp: rightRelease(); break;
    case messageMouseWheel: wheelAt(x, y, (int32_t)first); break;
    case messageMouseLeave: noteCursorLeft(); break;
    case messageScriptButton:
      // As a click on the button: activation, then the panel redrawn.
      activateButton((uint16_t)first);
      drawPanel();
      break;
    default: break;
  }
  runButtonAction();
  return 0;
}
