// The 42 buttons of the command panel as data: rectangles, labels, option
// lists, start options and keys. Only `currentOption` and `pressed` change.
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "shell/buttons.h"

namespace {

// Relies on the function key codes being consecutive from keyF1: F(12) is keyF1 + 11. keyName
// turns the code back into a name by the same offset.
constexpr uint16_t F(int n) { return (uint16_t)(keyF1 + n - 1); }
// Takes the capital letter or digit itself as the key code; keyName recognises 'A'..'Z' and
// '0'..'9', so a lower-case letter here would get no name.
constexpr uint16_t K(char c) { return (uint16_t)c; }

// In all these option lists each text is padded to four characters and closed by a zero byte, so
// option k starts at byte 5k: "cust", option 3, starts at byte 15. A text of another length would
// shift the ones after it.
const char rotaryOptions[] = "y   \0x   \0z   \0cust";
// Here option 0 reads "on", while in offOnOptions option 0 reads "off". The meaning of
// currentOption therefore depends on which of the two lists a button uses, and swapping them
// inverts the button.
const char onOffOptions[] = "on  \0off ";
const char offOnOptions[] = "off \0on  ";
const char texMappingOptions[] = "p.xy\0p.xz\0p.yz\0sph.";
const char bumpsOptions[] = "rand\0tex ";
const char textureOptions[] = "str.\0xor \0none";
const char runStopOptions[] = "stop\0run ";
const char objectOptions[] = "file\0hrt \0tetr";
const char editOptions[] = "off \0vert\0face\0edge";
const char colourOptions[] = "whit\0blck";
// The zero byte is written \000 because an octal escape takes up to three digits: "\0002" is a
// zero byte followed by '2', whereas "\02" would be the single character 2. The lists whose next
// text starts with a letter or a blank can use the short \0.
const char factorOptions[] = "1   \0002   \0003   \0004   ";
const char bezierOptions[] = "off \0pot \0cup \0spoo";
const char toleranceOptions[] = "1   \0002   \0003   \0004   \0005   \0006   \0007   ";
const char scopeOptions[] = "whol\0posi";
const char speedOptions[] = "idle\0full";
const char pipeOptions[] = "off \0edit\0calc";
const char segmentOptions[] = " 2  \0 4  \0 8  \0 11 ";
const char curveOptions[] = "Bezr\0Bspl";
const char qualityOptions[] = "1   \0002   \0003   \0004   ";
const char normalOptions[] = "off \0tri.\0vert";
const char chunkOptions[] = "off \0del.\0calc";

// The fixed start values of one button. resetButtonTable copies the rectangle, label, options and
// keys into the live record; group and description stay here and are looked up by id.
struct ButtonStart {
  // At least ten characters, padded with spaces, because resetButtonTable copies ten bytes
  // whatever the text's length.
  const char* label;
  int16_t x1, y1, x2, y2;
  // optionCount must not be 0, since activateButton divides by it. start counts from 0: "Lp segs
  // cn" starts at 2, which is the text " 8  ", and "set ap tol" at 1, which is the text "2".
  uint8_t optionCount, start;
  // Null for a button without option texts. Its optionCount still sets how far currentOption
  // counts, as with the 23 of "dr. model ".
  const char* options;
  // 0 means no key. Several buttons may carry the same key; buttonKeyName then names it for the
  // first of them in table order only.
  uint16_t key1, key2;
  ButtonGroup group;        // where the help lists it
  const char* description;  // one line, shown when the cursor rests on the button
};

// The position fixes the id: row i belongs to button i + 1. Inserting or moving a row renumbers
// the buttons after it and can also change which of several buttons sharing a key is shown with
// it.
const ButtonStart buttonStarts[buttonCount] = {
    {"rotary    ", 2, 2, 85, 20, 4, 0, rotaryOptions, F(12), 0, groupView,
     "axis of the automatic turn: y, x or z; cust turns by dragging in the viewport"},
    {"mot. blur ", 2, 22, 85, 40, 2, 1, onOffOptions, F(1), 0, groupRender,
     "on: every frame fades the one before instead of clearing it"},
    {"zoom in   ", 2, 42, 85, 60, 2, 0, nullptr, F(3), keyKeypadAdd, groupView,
     "enlarge the view by 1.2 (the wheel over the viewport does the same)"},
    {"zoom out  ", 2, 62, 85, 80, 2, 0, nullptr, F(4), keyKeypadSubtract, groupView,
     "shrink the view by 0.8 (the wheel over the viewport does the same)"},
    {"tex. mapp.", 2, 82, 85, 100, 4, 0, texMappingOptions, F(5), 0, groupRender,
     "texture projection: planar xy, xz or yz, or spherical"},
    {"ran. light", 2, 102, 85, 120, 2, 0, nullptr, keyTab, 0, groupRender,
     "new random light sources"},
    {"dr. model ", 2, 122, 85, 140, 23, 18, nullptr, keySpace, 0, groupRender,
     "next of the 23 render modes (its name is shown above the viewport)"},
    {"bumps     ", 2, 142, 85, 160, 2, 0, bumpsOptions, F(6), 0, groupRender,
     "bump map from random relief or from the texture's brightness"},
    {"texture   ", 2, 162, 85, 180, 3, 0, textureOptions, F(7), 0, groupRender,
     "generated texture: stripes, xor pattern or plain white"},
    {"save obj. ", 2, 182, 85, 200, 2, 0, nullptr, F(8), 0, groupFiles,
     "write the mesh as object.asc and object.3ds in the working folder"},
    {"run / stop", 2, 202, 85, 220, 2, 1, runStopOptions, F(11), 0, groupView,
     "turn the object one step per frame, or stop it"},
    {"culling   ", 2, 222, 85, 240, 2, 1, onOffOptions, F(9), 0, groupRender,
     "on: faces turned away from the viewer are not drawn"},
    {"do displ. ", 130, 2, 212, 20, 2, 0, nullptr, K('D'), 0, groupRepair,
     "push vertices along their normals by texture brightness (dsp factor, set t. col)"},
    {"do triang.", 130, 22, 212, 40, 2, 0, nullptr, K('T'), 0, groupRepair,
     "split every face into four, then remove cracks (t&d wh|pos: whole or target area)"},
    {"cur object", 130, 42, 212, 60, 3, 0, objectOptions, F(2), 0, groupFiles,
     "the object: the loaded file, a heart or a tetrahedron"},
    {"rand. shd.", 130, 62, 212, 80, 255, 0, nullptr, K('U'), 0, groupRender,
     "new random place for the ground light and its shadow"},
    {"edit mesh.", 130, 82, 212, 100, 4, 0, editOptions, K('V'), 0, groupEditing,
     "a left drag in the viewport moves a vertex, a face or an edge"},
    {"set t.area", 130, 102, 212, 120, 2, 1, onOffOptions, K('W'), 0, groupEditing,
     "on: show the target area and drag its corners"},
    {"set t. col", 130, 122, 212, 140, 2, 0, colourOptions, K('C'), 0, groupRepair,
     "do displ. leaves vertices on white or on black texels in place"},
    {"dsp factor", 130, 142, 212, 160, 4, 0, factorOptions, K('F'), 0, groupRepair,
     "strength of do displ.: 1 (weak) .. 4 (strong)"},
    {"bezier sr.", 130, 162, 212, 180, 4, 0, bezierOptions, K('B'), 0, groupFiles,
     "Bezier object: teapot, cup or spoon; off brings back cur object"},
    {"set ap tol", 130, 182, 212, 200, 7, 1, toleranceOptions, K('A'), 0, groupRepair,
     "welding tolerance of Rm red ver: 1 (0.00009) .. 7 (0.1)"},
    {"b.der.edit", 130, 202, 212, 220, 2, 1, onOffOptions, K('E'), 0, groupEditing,
     "on: drag the control points of the Bezier object"},
    {"t&d wh|pos", 130, 222, 212, 240, 2, 0, scopeOptions, K('F'), 0, groupRepair,
     "do triang. and do displ. on the whole mesh or in the target area only"},
    {"speed     ", 258, 2, 340, 20, 2, 0, speedOptions, K('S'), 0, groupView,
     "full: no pause between frames"},
    {"Rm unu ver", 258, 22, 340, 40, 2, 0, nullptr, K('H'), 0, groupRepair,
     "remove the vertices that no face uses"},
    {"Long pipe ", 258, 42, 340, 60, 3, 0, pipeOptions, K('P'), 0, groupEditing,
     "pipe editor: edit the curve; calc makes its tube the mesh; off brings the file back"},
    {"Lp segs cn", 258, 62, 340, 80, 4, 2, segmentOptions, K('I'), 0, groupEditing,
     "number of pipe curve segments: 2, 4, 8 or 11"},
    {"Lp Bez/Bsp", 258, 82, 340, 100, 2, 0, curveOptions, K('I'), 0, groupEditing,
     "the pipe curve is a Bezier curve or a B-spline"},
    {"Lp quality", 258, 102, 340, 120, 4, 0, qualityOptions, K('I'), 0, groupEditing,
     "curve samples per pipe segment: 4, 8, 12 or 16"},
    {"NextM edit", 258, 122, 340, 140, 2, 1, onOffOptions, 0x16, K('H'), groupEditing,
     "on: place the mesh merged by M with the four markers of the canvas below"},
    {"Rm red ver", 258, 142, 340, 160, 255, 0, nullptr, K('Q'), 0, groupRepair,
     "weld vertices closer than the tolerance (set ap tol); Norm. care keeps creases"},
    {"Draw norm.", 258, 162, 340, 180, 3, 0, normalOptions, K('O'), 0, groupRender,
     "draw the face normals or the vertex normals"},
    {"Norm. care", 258, 182, 340, 200, 2, 0, offOnOptions, K('R'), 0, groupRepair,
     "on: Rm red ver welds only vertices whose normals match"},
    {"Rm ins fac", 258, 202, 340, 220, 255, 0, nullptr, 0xEE, 0, groupRepair,
     "remove the faces that cannot be seen from any direction"},
    {"Ma Coll Ed", 258, 222, 340, 240, 2, 0, offOnOptions, 0x1E, 0, groupRepair,
     "on: find and mark the edges that pass through faces (collided edges)"},
    {"Srch Chunk", 2, 242, 85, 260, 2, 0, offOnOptions, 0x1E, 0, groupRepair,
     "on: find the separate connected parts (chunks) and mark them"},
    {"Sm ins edg", 2, 262, 85, 280, 2, 0, nullptr, 0x1E, 0, groupRepair,
     "pull collided edges back behind the faces they pass through"},
    {"Clip faces", 2, 282, 85, 300, 2, 0, nullptr, 0x1E, 0, groupRepair,
     "keep only the faces inside the target area (set t.area)"},
    {"Invert chn", 2, 302, 85, 320, 2, 0, offOnOptions, 0x1E, 0, groupRepair,
     "on: a click on a chunk marker turns that chunk's faces over"},
    {"Crop front", 2, 322, 85, 340, 255, 0, nullptr, 0x1E, 0, groupRepair,
     "keep only what can be seen from the front of the current view"},
    {"Del. chunk", 2, 342, 85, 360, 3, 0, chunkOptions, 0x1E, 0, groupRepair,
     "del.: a click on a chunk marker deletes that chunk; calc removes what was deleted"},
};

}  // namespace

// The live state of the panel. It is filled by resetButtonTable, which has to run before the
// records are searched, because the search stops at the end marker written there.
ButtonPanel buttonPanel;

// One run of 23 names of exactly 36 characters with no zero byte between them: name m starts at
// byte 36m, so name 18, the start option of "dr. model ", is "Glass + texture mapping rendering".
// A row one character short would shift every later name. The extra byte holds the final zero.
const char renderModeNames[23 * 36 + 1] =
    "Shadow + spot light                 "
    "Flat Shading                        "
    "Gouraud Shading                     "
    "Spherical Environment Mapping       "
    "Bump Mapping                        "
    "Texture Maping                      "
    "Gouraud Shading and Texture Mapping "
    "Double Texture Mapping              "
    "Bump and Texture Mapping Pararell   "
    "Gouraud Shaded Line                 "
    "Flat Shading with Float zBuffer     "
    "Textured Line - Env. Mapping        "
    "Textured Line                       "
    "Simple line without z coord. interp."
    "Nodes of object                     "
    "Real Phongs Shading                 "
    "Tex. with bilinear filtering + Phong"
    "Glass like rendering                "
    "Glass + texture mapping rendering   "
    "Weighted transparency               "
    "Depth peeling transparency          "
    "Fur rendering                       "
    "Ray casted shadows                  ";

// Puts every button back to its start option, unpressed, and drops a pending command.
void resetButtonTable() {
  for (int i = 0; i < buttonCount; ++i) {
    const ButtonStart& s = buttonStarts[i];
    ButtonRecord& b = buttonPanel.table[i];
    b.pressed = 0;
    b.x1 = s.x1;
    b.y1 = s.y1;
    b.x2 = s.x2;
    b.y2 = s.y2;
    std::memcpy(b.label, s.label, 10);
    b.label[10] = 0;
    b.optionCount = s.optionCount;
    b.currentOption = s.start;
    b.optionLabels = s.options;
    // Ids start at 1, which leaves 0 free to mean "no button" in findButtonByLabel and "no
    // command" in activeCommand.
    b.id = (uint16_t)(i + 1);
    b.key1 = s.key1;
    b.key2 = s.key2;
  }
  // The record after the last button is the end marker: cleared first, then given the pressed
  // value 0xFFFF that ends the loop in findButtonByLabel. A real button must therefore never take
  // that value.
  buttonPanel.table[buttonCount] = {};
  buttonPanel.table[buttonCount].pressed = 0xFFFF;
  buttonPanel.activeCommand = 0;
}

// Compares without the trailing spaces on either side, so "speed" finds "speed     ". Case and
// inner spaces must match. Returns 0 when nothing matches, which includes an empty or blank label.
uint16_t findButtonByLabel(const char* label) {
  size_t length = std::strlen(label);
  while (length > 0 && label[length - 1] == ' ') --length;
  for (int i = 0; buttonPanel.table[i].pressed != 0xFFFF; ++i) {
    const char* own = buttonPanel.table[i].label;
    size_t ownLength = 10;
    while (ownLength > 0 && own[ownLength - 1] == ' ') --ownLength;
    if (ownLength == length && std::memcmp(own, label, length) == 0) return buttonPanel.table[i].id;
  }
  return 0;
}

// The id must be 1 .. buttonCount, as it is used as an index untested. A caller holding 0 for "no
// button" has to sort that out first, as showHoveredDescription does.
const char* buttonDescription(uint16_t id) { return buttonStarts[id - 1].description; }
ButtonGroup buttonGroup(uint16_t id) { return buttonStarts[id - 1].group; }

namespace {

// The name of a key a keyboard sends, or null.
const char* keyName(uint16_t code, char* letter) {
  static const char* const functionKeys[12] = {"F1", "F2", "F3", "F4", "F5", "F6",
                                               "F7", "F8", "F9", "F10", "F11", "F12"};
  // Tested as an offset from keyF1, the inverse of F: keyF1 + 2 gives "F3".
  if (code >= keyF1 && code < keyF1 + 12) return functionKeys[code - keyF1];
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    // The caller lends two bytes for a one-character name, so this result lasts only as long as
    // that buffer; the other names are static.
    letter[0] = (char)code;
    letter[1] = 0;
    return letter;
  }
  switch (code) {
    case keyTab: return "Tab";
    case keySpace: return "Space";
    case keyKeypadAdd: return "+";
    case keyKeypadSubtract: return "-";
    default: return nullptr;
  }
}

// Whether the key reaches this button: no earlier one carries it.
bool keyReaches(uint16_t code, uint16_t id) {
  // Both keys of each earlier button count. 'F' is on button 20 ("dsp factor") and on 24 ("t&d
  // wh|pos"), so it reaches 20 and the answer for 24 is false.
  for (uint16_t earlier = 1; earlier < id; ++earlier)
    if (buttonStarts[earlier - 1].key1 == code || buttonStarts[earlier - 1].key2 == code) return false;
  return true;
}

}  // namespace

// Joins the names of the keys that reach the button with a space: "zoom in" gives "F3 +". The
// result is empty when no key can be named, and describeButton then leaves the key part out. The
// longest possible pair, two five-letter names with a space, fits the 16 bytes.
void buttonKeyName(uint16_t id, char name[16]) {
  name[0] = 0;
  const ButtonStart& s = buttonStarts[id - 1];
  for (uint16_t code : {s.key1, s.key2}) {
    char letter[2];
    // Code 0 is ruled out first, since it marks an absent key.
    const char* shown = code != 0 && keyReaches(code, id) ? keyName(code, letter) : nullptr;
    if (!shown) continue;
    if (name[0]) std::strcat(name, " ");
    std::strcat(name, shown);
  }
}

// Steps the option and records the command; the button's action is not run here. There is one
// activeCommand, so a second call before it is handled replaces the first command, though the
// first button's option has already moved.
void activateButton(uint16_t id) {
  ButtonRecord& b = button(id);
  // Wraps to 0 after the last option: with 23 options, 18 becomes 19 and 22 becomes 0. The sum is
  // formed as an int, so a count of 255 wraps correctly from 254 too.
  b.currentOption = (uint8_t)((b.currentOption + 1) % b.optionCount);
  buttonPanel.activeCommand = id;
}
