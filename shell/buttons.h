// The command panel's button table: every button is at once a command and a
// setting (an option list with a current option). The rest of the system
// reads a setting as the current option of the button with a given id.
#pragma once

#include <cstdint>

struct ButtonRecord {
  uint16_t pressed;  // 1 from a left press on the button until its activation
  int16_t x1, y1, x2, y2;  // rectangle in panel coordinates, x1 <= x < x2, y1 <= y < y2
  char label[11];          // 10 characters padded with spaces, then NUL
  uint8_t optionCount;     // 255 for plain commands
  uint8_t currentOption;
  const char* optionLabels;  // optionCount labels of 5 bytes (4 chars + NUL), or null
  uint16_t id;               // 1 .. 42
  uint16_t key1, key2;       // virtual-key codes, 0 = none
};

constexpr int buttonCount = 42;
// The command panel: its buttons and the command waiting to be run.
struct ButtonPanel {
  // 42 records in id order, then a terminator whose `pressed` is 0xFFFF.
  ButtonRecord table[buttonCount + 1];
  // The id of the button activated last (activateButton), 0 once its action
  // has run (the window procedure) or none is waiting.
  uint16_t activeCommand = 0;
};
// Written by resetButtonTable, the panel's clicks and keys (activateButton),
// the window procedure and the actions that set options; read by the shell.
extern ButtonPanel buttonPanel;

enum ButtonId : uint16_t {
  buttonRotary = 1,
  buttonMotionBlur = 2,
  buttonZoomIn = 3,
  buttonZoomOut = 4,
  buttonTexMapping = 5,
  buttonRandomLight = 6,
  buttonDrawModel = 7,
  buttonBumps = 8,
  buttonTexture = 9,
  buttonSaveObject = 10,
  buttonRunStop = 11,
  buttonCulling = 12,
  buttonDoDisplace = 13,
  buttonDoTriangulate = 14,
  buttonCurrentObject = 15,
  buttonRandomShadow = 16,
  buttonEditMesh = 17,
  buttonSetTargetArea = 18,
  buttonSetTargetColour = 19,
  buttonDisplaceFactor = 20,
  buttonBezierSurface = 21,
  buttonSetWeldTolerance = 22,
  buttonBezierEdit = 23,
  buttonTriangulateScope = 24,
  buttonSpeed = 25,
  buttonRemoveUnused = 26,
  buttonLongPipe = 27,
  buttonPipeSegments = 28,
  buttonPipeCurveKind = 29,
  buttonPipeQuality = 30,
  buttonPlacementEdit = 31,
  buttonRemoveRedundant = 32,
  buttonDrawNormals = 33,
  buttonNormalCare = 34,
  buttonRemoveInside = 35,
  buttonMarkCollided = 36,
  buttonSearchChunks = 37,
  buttonSmoothInside = 38,
  buttonClipFaces = 39,
  buttonInvertChunk = 40,
  buttonCropFront = 41,
  buttonDeleteChunk = 42,
};

// Option numbers of the option lists in button_table.cpp.
enum OnOffOption : uint8_t { onOffOn = 0, onOffOff = 1 };  // "on  ", "off ": mot. blur, culling, set t.area, b.der.edit, NextM edit
enum OffOnOption : uint8_t { offOnOff = 0, offOnOn = 1 };  // "off ", "on  ": Norm. care, Ma Coll Ed, Srch Chunk, Invert chn
enum ScopeOption : uint8_t { scopeWhole = 0, scopeFacing = 1 };           // `t&d wh|pos`: "whol", "posi"
enum PipeOption : uint8_t { pipeOff = 0, pipeEditor = 1, pipeCalc = 2 };  // `Long pipe`: "off ", "edit", "calc"
enum SpeedOption : uint8_t { speedIdle = 0, speedFull = 1 };              // `speed`: "idle", "full"
enum EditOption : uint8_t { editOff = 0, editVertex = 1, editFace = 2, editEdge = 3 };  // `edit mesh.`
constexpr int bezierOff = 0;  // `bezier sr.` "off "; the others are a BezierSurface
// The groups in which the help lists the buttons.
enum ButtonGroup : uint8_t { groupView, groupRender, groupRepair, groupEditing, groupFiles };
constexpr int buttonGroupCount = 5;

// What the button does, in one line ("weld vertices closer than ...").
const char* buttonDescription(uint16_t id);
ButtonGroup buttonGroup(uint16_t id);
// The keys that reach the button, as shown on it ("F12", "F3 +", "Space"),
// or "" when it has none: a key that an earlier button carries too reaches
// that one only, and the input-method and OEM codes 0x16, 0x1E and 0xEE are
// not sent by ordinary keyboards. At most 15 characters and a NUL.
void buttonKeyName(uint16_t id, char name[16]);

inline ButtonRecord& button(uint16_t id) { return buttonPanel.table[id - 1]; }
inline int buttonOption(uint16_t id) { return buttonPanel.table[id - 1].currentOption; }

// The render mode is the current option of `dr. model`.
inline int renderMode() { return buttonPanel.table[buttonDrawModel - 1].currentOption; }

// The 23 render-mode names, 36 characters each, one after another.
extern const char renderModeNames[23 * 36 + 1];

// Puts every button back to its start option and disarms it.
void resetButtonTable();
// Finds a button by its label; trailing spaces are optional. 0 when none.
uint16_t findButtonByLabel(const char* label);

// Activation: advance the current option cyclically and record the id in
// buttonPanel.activeCommand, for the window procedure to act on.
void activateButton(uint16_t id);
