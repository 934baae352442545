// Finding one's way: the orbit of a left drag that no tool takes, the wheel
// over the viewport and the panel, Home, the help overlay, the button
// descriptions on hover and the fitting of the screen to the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/button_hover.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/help_overlay.h"
#include "shell/panel.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "render/screen.h"
#include "shell/status.h"
#include "shell/view_navigation.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {

// Options of the rotary button, by their position in its list: 0 is y, 1 is x, 2 is z and 3 is
// cust, the one an orbit switches to.
constexpr int rotaryY = 0, rotaryCust = 3;

// One input message in the form windowProcedure takes it: kind, first argument, and a point that
// run() packs into the second. What first means depends on kind, and messages without a place
// leave x and y at 0.
struct Step {
  uint32_t kind;
  int x, y;
  uint32_t first = 0;  // wheel notches, key code, button id
};

Step press(int x, int y) { return {messageLeftDown, x, y, mouseLeftButton}; }
Step move(int x, int y) { return {messageMouseMove, x, y, mouseLeftButton}; }
// first stays 0 here: once the left button is up, no button is reported as held, while press and
// move carry mouseLeftButton.
Step release(int x, int y) { return {messageLeftUp, x, y}; }
// Notches are signed, positive away from the user. The cast keeps the bits, so -1 travels as
// 0xFFFFFFFF and has to be read as a signed number at the other end.
Step wheel(int x, int y, int notches) { return {messageMouseWheel, x, y, (uint32_t)notches}; }
Step key(uint32_t code) { return {messageKeyDown, 0, 0, code}; }
Step activate(uint16_t id) { return {messageScriptButton, 0, 0, id}; }

// Starts every test from one known view. Navigation, hover, overlay and transform are globals that
// outlive a test, so they are reset both before and after. Some tests call SetUp again midway to
// start afresh, so it has to work repeatedly without a TearDown in between.
class NavigationTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("navigation"));
    resetNavigation();
    resetHover();
    closeHelpOverlay();
    viewTransform.zoom = startZoom();
    installPreparedSphere(300);
    button(buttonRunStop).currentOption = 0;  // "stop": only the drags turn the object
    // Three different angles, none of them 0, so that a reset, an exchange of two axes or a start
    // from 0 each show in the results.
    viewTransform.angleX = 10;
    viewTransform.angleY = 100;
    viewTransform.angleZ = 5;
    // The first panel and frame are drawn here so that the buffers tests copy or search, such as
    // the pick buffer, are filled before the first message.
    drawPanel();
    drawFrame();
  }
  void TearDown() override {
    closeHelpOverlay();
    resetNavigation();
    resetHover();
    HeadlessShellTest::TearDown();
  }

  // Each message is served between frames, as the frame loop does.
  static void run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      windowProcedure(s.kind, s.first, packPoint(s.x, s.y));
      drawFrame();
    }
  }
};

// Runs each case from a fresh start and compares the rotary option, the angles, the zoom and the
// panel offset. Four pixels of drag make one angle step, x travel acting on angleX and y travel on
// angleY. Angles wrap at 256, so two steps back from 0 give 254.
TEST_F(NavigationTest, InputEventsAgainstAnglesZoomAndScroll) {
  const float z0 = startZoom();
  // Both columns lie right of the viewport. At row 100, panelX is over the scrolling panel; statsX
  // at row 300 is outside it, so the wheel does nothing there.
  const int panelX = screen.viewWidth + 100, statsX = screen.viewWidth + 50;
  // A drag of (+40, -8) from (300, 300): ten steps on angleX, minus two on angleY.
  const std::vector<Step> drag = {press(300, 300), move(340, 292), release(340, 292)};
  // Joins two step lists. The first is taken by value because it is extended, so the shared drag
  // stays unchanged for the other cases.
  auto then = [](std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Some expected values worked out: the second drag travels (-19, +23) in all and counts five
  // steps each way, from 20 to 15 and from 98 to 103. A wheel notch moves the panel by 25 rows, so
  // 11 notches would make 275 and stop at 200. Coming back from 75, nine notches stop at 1, while
  // a panel already at 0 stays there.
  const struct Case {
    const char* what;
    int rotary;  // at the start
    int pipeOption;
    std::vector<Step> steps;
    int rotaryAfter, angleXAfter, angleYAfter;
    float zoomAfter;
    int offsetAfter;
    int angleZAfter = 5;  // only Home sets it
  } cases[] = {
      {"rotary y: the drag orbits from the angles shown", 0, 0, drag, rotaryCust, 20, 98, z0, 0},
      {"rotary x", 1, 0, drag, rotaryCust, 20, 98, z0, 0},
      {"rotary z", 2, 0, drag, rotaryCust, 20, 98, z0, 0},
      {"the user's own cust starts every drag from 0", 3, 0, drag, rotaryCust, 10, 254, z0, 0},
      {"a click without travel changes nothing", 0, 0, {press(300, 300), release(300, 300)}, rotaryY, 10, 100, z0,
       0},
      {"the next drag goes on from there", 0, 0,
       then(drag, {press(500, 400), move(480, 420), move(481, 423), release(481, 423)}), rotaryCust, 15, 103, z0, 0},
      {"the rotary button gives cust back to the user", 0, 0,
       then(drag, then({activate(buttonRotary), activate(buttonRotary), activate(buttonRotary),
                        activate(buttonRotary)},
                       drag)),
       rotaryCust, 10, 254, z0, 0},
      {"the pipe editor keeps its left drag", 0, 1, drag, rotaryY, 0, 0, z0, 0},
      {"a drag on free panel space scrolls", 0, 0, {press(panelX, 100), move(panelX, 160), release(panelX, 160)},
       rotaryY, 10, 100, z0, 60},
      {"a press beside the viewport is no orbit", 0, 0, {press(300, 20), move(340, 12), release(340, 12)}, rotaryY,
       10, 100, z0, 0},
      {"wheel over the viewport: zoom in and out", 0, 0, {wheel(300, 300, 2), wheel(300, 300, -1)}, rotaryY, 10,
       100, z0 * 1.2f * 1.2f * 0.8f, 0},
      {"wheel towards the user over the panel", 0, 0, {wheel(panelX, 100, -1)}, rotaryY, 10, 100, z0, 25},
      {"the panel stops at 200", 0, 0, {wheel(panelX, 100, -1), wheel(panelX, 100, -10)}, rotaryY, 10, 100, z0,
       200},
      {"and back up to 1", 0, 0, {wheel(panelX, 100, -3), wheel(panelX, 100, 9)}, rotaryY, 10, 100, z0, 1},
      {"up at the top stays at 0", 0, 0, {wheel(panelX, 240, 1)}, rotaryY, 10, 100, z0, 0},
      {"the scroll strip scrolls too", 0, 0, {wheel(screen.screenWidth - 20, 100, -2)}, rotaryY, 10, 100, z0, 50},
      {"wheel elsewhere does nothing", 0, 0, {wheel(statsX, 300, 3), wheel(100, 10, 3)}, rotaryY, 10, 100, z0, 0},
      {"Home: angles 0 and the start zoom", 0, 0, then(drag, {wheel(300, 300, 3), key(keyHome)}), rotaryCust, 0, 0,
       z0, 0, 0},
      {"Home during a drag ends it", 0, 0, {press(300, 300), move(340, 292), key(keyHome), move(400, 400)},
       rotaryCust, 0, 0, z0, 0, 0},
  };
  for (const Case& c : cases) {
    // Puts the angles, zoom and panel back for this case. The options under test are set after it,
    // since it would otherwise undo them.
    SetUp();
    button(buttonRotary).currentOption = (uint8_t)c.rotary;
    button(buttonLongPipe).currentOption = (uint8_t)c.pipeOption;
    run(c.steps);
    EXPECT_EQ(buttonOption(buttonRotary), c.rotaryAfter) << c.what;
    EXPECT_EQ(viewTransform.angleX, c.angleXAfter) << c.what;
    EXPECT_EQ(viewTransform.angleY, c.angleYAfter) << c.what;
    EXPECT_EQ(viewTransform.angleZ, c.angleZAfter) << c.what;
    // Compared exactly, so the expected product has to be formed in the same order as the notches.
    // In and out do not cancel: 1.2 * 1.2 * 0.8 is 1.152.
    EXPECT_EQ(viewTransform.zoom, c.zoomAfter) << c.what;
    EXPECT_EQ(scrollOffset(), c.offsetAfter) << c.what;
    // Switched off again at once so that the pipe editor does not reach into the next case or a
    // later test.
    button(buttonLongPipe).currentOption = 0;
  }
}

// The object is turning by itself when the drag begins. One pixel of travel is less than an angle
// step, yet it must already switch to cust, and from then on the object has to stand still, during
// the drag and after the release.
TEST_F(NavigationTest, OrbitShowsCustAndHoldsTheObjectStill) {
  button(buttonRunStop).currentOption = 1;  // "run"
  const int before = viewTransform.angleY;
  run({press(300, 300), move(300, 301)});
  EXPECT_EQ(buttonOption(buttonRotary), rotaryCust);
  // The panel says "cust" at once (option label at x1 + 93).
  std::vector<uint32_t> shown(panelBuffer, panelBuffer + 400 * 450);
  drawPanel();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), panelBuffer));
  const int held = viewTransform.angleY;
  EXPECT_LE(std::abs(held - before), 2);  // the frames before the move may have turned it
  run({release(300, 301)});
  // Several frames without input: a turn that went on would show in angleY by now.
  for (int i = 0; i < 3; ++i) drawFrame();
  EXPECT_EQ(viewTransform.angleY, held);
}

TEST_F(NavigationTest, ToolsThatTakeThePressKeepIt) {
  // A vertex handle under the press: the element drag takes it.
  button(buttonEditMesh).currentOption = 1;  // "vert"
  drawFrame();
  // Looks for any pixel that belongs to a handle; -1 marks those that do not. The margin of 40
  // pixels leaves room for the drag of 40 to the right that follows. The outer condition ends the
  // search after the first row with a hit.
  int hx = -1, hy = -1;
  for (int y = 40; y < screen.viewHeight - 40 && hx < 0; ++y)
    for (int x = 40; x < screen.viewWidth - 40; ++x)
      if (screen.pickBuffer[y * screen.viewWidth + x] != -1) {
        hx = x;
        hy = y;
        break;
      }
  ASSERT_GE(hx, 0);
  // The viewport starts 30 rows down in the window, and the pick position lies one column left of
  // the cursor, hence +30 and +1. The press is sent without run() so that the grabbed vertex is
  // checked before another frame is drawn.
  windowProcedure(messageLeftDown, mouseLeftButton, packPoint(hx + 1, hy + 30));
  EXPECT_NE(editing.draggedVertex, -1);
  run({move(hx + 41, hy + 30), release(hx + 41, hy + 30)});
  EXPECT_EQ(buttonOption(buttonRotary), rotaryY);
  // The 40 pixels of travel would have been ten steps, so an unchanged 10 means that the orbit
  // took no part of this drag.
  EXPECT_EQ(viewTransform.angleX, 10);
  EXPECT_EQ(viewTransform.angleY, 100);
  // A press beside every handle orbits even with the tool on.
  ASSERT_EQ(screen.pickBuffer[30 * screen.viewWidth + 19], -1);
  run({press(20, 60), move(24, 60), release(24, 60)});
  EXPECT_EQ(buttonOption(buttonRotary), rotaryCust);
  EXPECT_EQ(viewTransform.angleX, 11);
  button(buttonEditMesh).currentOption = 0;

  // A target-area corner under the press: the corner follows, nothing turns.
  SetUp();
  // For this button option 0 is the one that switches the tool on, unlike Edit mesh, where 0 is
  // off.
  button(buttonSetTargetArea).currentOption = 0;  // "on"
  drawFrame();
  // Window points (8, 37) and (51, 80) are viewport points (7, 7) and (50, 50). The corner is
  // checked before the release because it has to follow the cursor while the button is held.
  run({press(8, 37), move(51, 80)});
  EXPECT_EQ(screen.targetCornerA[0], 50.0f);
  EXPECT_EQ(screen.targetCornerA[1], 50.0f);
  run({release(51, 80)});
  EXPECT_EQ(buttonOption(buttonRotary), rotaryY);
  EXPECT_EQ(viewTransform.angleX, 10);
}

// Keeps a copy of the options, positions, frame and zoom, and compares them after every way of
// opening and closing the overlay. The closing keys have functions of their own, and those must
// not run while the overlay takes the key.
TEST_F(NavigationTest, HelpOverlayOpensClosesAndChangesNothingElse) {
  const std::vector<uint8_t> optionsBefore = buttonOptions();
  const std::vector<Vec3> positions(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  const std::vector<uint32_t> frame(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
  const float zoomBefore = viewTransform.zoom;
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  // Compares the window with the overlay image at every 7th row and 5th column, which is enough to
  // tell the overlay from the frame beneath it.
  auto overlayShown = [&] {
    for (int y = 0; y < helpHeight; y += 7)
      for (int x = 0; x < helpWidth; x += 5)
        if (client[(helpTop + y) * cw + helpLeft + x] != helpOverlayImage()[y * helpWidth + x]) return false;
    return true;
  };
  // After closing, the viewport area, which starts at window row 30, has to show the frame buffer
  // again. Every third pixel in both directions is compared.
  auto viewportIsTheFrame = [&] {
    for (int y = 0; y < screen.viewHeight; y += 3)
      for (int x = 0; x < screen.viewWidth; x += 3)
        if (client[(30 + y) * cw + x] != screen.frameBuffer[y * screen.viewWidth + x]) return false;
    return true;
  };
  // Positions are compared by their bytes, so even a change from 0.0 to -0.0 counts. An empty
  // message queue shows that Escape closed the overlay without asking the program to quit.
  auto nothingElseChanged = [&](const char* when) {
    EXPECT_EQ(buttonOptions(), optionsBefore) << when;
    EXPECT_EQ(viewTransform.zoom, zoomBefore) << when;
    EXPECT_EQ(viewTransform.angleX, 10) << when;
    EXPECT_TRUE(std::equal(positions.begin(), positions.end(), meshStore.vertexPositions,
                           [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        << when;
    PlatformMessage m;
    EXPECT_FALSE(platformPeekMessage(&m)) << when;  // no quit
  };
  // Keys as the window sends them: the press, its character if it has one,
  // the release.
  auto typed = [](uint32_t code, uint32_t character) {
    std::vector<Step> steps = {key(code)};
    if (character) steps.push_back({messageChar, 0, 0, character});
    steps.push_back({messageKeyUp, 0, 0, code});
    return steps;
  };
  const std::vector<Step> question = typed((uint32_t)keySlash | keyModShift, '?'), shiftF1 = typed((uint32_t)keyF1 | keyModShift, 0);
  const struct {
    const char* what;
    std::vector<Step> open, close;
  } cases[] = {
      {"? then D (do displ. must not run)", question, typed('D', 'd')},
      {"Shift+F1 twice (mot. blur must not change)", shiftF1, shiftF1},
      {"? twice closes and stays closed", question, question},
      {"Escape closes without quitting", shiftF1, typed(keyEscape, 0)},
      {"F3 closes without zooming", question, typed(keyF1 + 2, 0)},
      {"'?' of another layout (no key code), then Shift+/ with no character", {{messageChar, 0, 0, '?'}},
       typed((uint32_t)keySlash | keyModShift, 0)},
      {"Shift+/ with no character opens too", typed((uint32_t)keySlash | keyModShift, 0), typed(keyTab, 0)},
  };
  // The cases run one after another without a new SetUp, so each relies on the one before having
  // closed the overlay and changed nothing.
  for (const auto& c : cases) {
    run(c.open);
    EXPECT_TRUE(helpOverlayOpen()) << c.what;
    EXPECT_TRUE(overlayShown()) << c.what;
    run({key(keyShift)});  // a lone Shift does not close it
    EXPECT_TRUE(helpOverlayOpen()) << c.what;
    run(c.close);
    EXPECT_FALSE(helpOverlayOpen()) << c.what;
    EXPECT_TRUE(viewportIsTheFrame()) << c.what;
    // The object is stopped, so the frames drawn in between must come out the same as the copy
    // taken at the start.
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), screen.frameBuffer)) << c.what;
    nothingElseChanged(c.what);
  }
  // The overlay lists every button's label and draws only inside itself.
  int ink = 0;
  for (int i = 0; i < helpWidth * helpHeight; ++i) ink += helpOverlayImage()[i] == 0xFFFFFF;
  EXPECT_GT(ink, 5000);
}

TEST_F(NavigationTest, HelpOverMode22LeavesItsPictureAlone) {
  // The option counts from 0 and the mode from 1, so option 21 is mode 22. The mode is confirmed
  // before the picture is copied.
  button(buttonDrawModel).currentOption = 21;
  run({key(keySpace)});
  ASSERT_EQ(renderMode(), 22);
  const std::vector<uint32_t> frame(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
  // Opens the overlay, moves the mouse and closes it with Q, with a frame drawn after each
  // message. Q is also the key of Rm red ver, but here it may only close the overlay, and the
  // picture in the frame buffer has to survive all of it.
  run({key((uint32_t)keyF1 | keyModShift), {messageMouseMove, 300, 300}, key('Q')});
  EXPECT_FALSE(helpOverlayOpen());
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), screen.frameBuffer));
}

// Checks the texts first and then the timing. The time is passed in as a number, so half a second
// is tested exactly and without waiting.
TEST_F(NavigationTest, DescriptionAfterHalfASecondOnAButton) {
  char text[256];
  describeButton(buttonRemoveRedundant, text, sizeof text);
  EXPECT_STREQ(text, "Rm red ver  Q  - weld vertices closer than the tolerance (set ap tol); Norm. care keeps creases");
  describeButton(buttonZoomIn, text, sizeof text);
  // rfind with position 0 can match only at the very start, so this compares the beginning of the
  // text and leaves the rest open.
  EXPECT_EQ(std::string(text).rfind("zoom in  F3 +  - ", 0), 0u) << text;
  describeButton(buttonMarkCollided, text, sizeof text);  // no key reaches it
  EXPECT_EQ(std::string(text).rfind("Ma Coll Ed  - on: ", 0), 0u) << text;

  const ButtonRecord& weld = button(buttonRemoveRedundant);
  const ButtonRecord& zoomIn = button(buttonZoomIn);
  // Button positions are relative to the panel, so the viewport's width is added to x. Rows need
  // no shift as long as the panel is not scrolled.
  const int weldX = screen.viewWidth + weld.x1 + 10, weldY = weld.y1 + 9;
  const struct {
    const char* what;
    int x, y;  // -1: the cursor left the window; 0: no move
    double now;
    uint16_t due;
  } steps[] = {
      {"arrives on Rm red ver", weldX, weldY, 10.0, 0},
      {"not yet", 0, 0, 10.49, 0},
      {"half a second", 0, 0, 10.5, buttonRemoveRedundant},
      {"moving within the button keeps it", weldX + 20, weldY + 3, 10.6, buttonRemoveRedundant},
      {"another button starts again", screen.viewWidth + zoomIn.x1 + 5, zoomIn.y1 + 4, 10.7, 0},
      {"and is due in its turn", 0, 0, 11.2, buttonZoomIn},
      {"free panel space", screen.viewWidth + 100, 100, 11.3, 0},
      {"the viewport", 300, 300, 20.0, 0},
      {"back on Rm red ver", weldX, weldY, 30.0, 0},
      {"due", 0, 0, 30.5, buttonRemoveRedundant},
      {"the cursor leaves the window", -1, -1, 31.0, 0},
  };
  // hoveredButton gives 0 until the cursor has been on one button for half a second. Arriving on
  // zoom in at 10.7 starts the count again, so that button is due at 11.2; moving within Rm red
  // ver at 10.6 does not.
  for (const auto& s : steps) {
    if (s.x == -1)
      windowProcedure(messageMouseLeave, 0, 0);
    else if (s.x != 0)
      windowProcedure(messageMouseMove, 0, packPoint(s.x, s.y));
    EXPECT_EQ(hoveredButton(s.now), s.due) << s.what;
  }
  // The panel scrolling under a still cursor changes the button under it.
  windowProcedure(messageMouseMove, 0, packPoint(weldX, weldY));
  // This call only starts the count at 40.0; its result does not matter. The next one, half a
  // second later, finds the button due.
  hoveredButton(40.0);
  EXPECT_EQ(hoveredButton(40.5), buttonRemoveRedundant);
  scrollPanel(20);  // Rm red ver (rows 142 .. 159) now under rows 122 .. 139
  // The cursor has not moved, so the button under it has to be looked up again on each call with
  // the current offset. The count for the new button starts at 40.6, which makes it due at 41.1.
  EXPECT_EQ(hoveredButton(40.6), 0);
  EXPECT_EQ(hoveredButton(41.1), buttonDrawNormals);
}

TEST_F(NavigationTest, DescriptionTakesTheBandAndGivesItBack) {
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  const ButtonRecord& weld = button(buttonRemoveRedundant);
  windowProcedure(messageMouseMove, 0, packPoint(screen.viewWidth + weld.x1 + 10, weld.y1 + 9));
  // The first call notes the arrival and shows nothing; the second, half a second later, draws the
  // text. The result tells whether the description holds the band.
  ASSERT_FALSE(showHoveredDescription(100.0));
  ASSERT_TRUE(showHoveredDescription(100.5));
  // The same cells as the text drawn by itself.
  std::vector<uint32_t> band(client, client + 30 * cw);
  char text[256];
  describeButton(buttonRemoveRedundant, text, sizeof text);
  // Clears the band and draws the same text directly as the reference. The temporary vector lives
  // until the end of the whole statement, so its pixels are valid during the call.
  platformShowImage(std::vector<uint32_t>((size_t)cw * 30, 0).data(), cw, 0, 0, cw, 30);
  platformDrawText(10, 10, text, (int)std::strlen(text));
  // Characters are cells of 8 x 16 pixels. The text has 95 of them and starts at column 10, so it
  // ends at column 770.
  const int textEnd = 10 + 8 * (int)std::strlen(text);
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < textEnd; ++x) ASSERT_EQ(band[y * cw + x], client[y * cw + x]) << x << "," << y;
  // Moving off: the band is cleared before the mode name comes back.
  windowProcedure(messageMouseMove, 0, packPoint(300, 300));
  EXPECT_FALSE(showHoveredDescription(101.0));
  // Looks behind the first 40 characters, where the long description reached but the shorter mode
  // name does not. Any pixel left there would be a remainder of the old text.
  for (int x = 10 + 8 * 40; x < textEnd; ++x) ASSERT_EQ(client[15 * cw + x], 0u) << x;
}

// The width is the smaller of the desktop's and the usable one. The height is the smaller of the
// desktop's and the usable height less the 30-row band: 1040 gives 1010, while 798 leaves exactly
// the 768 of the desktop. Neither goes below 480 x 240.
TEST(ScreenFit, TheClientAreaFitsTheUsableDisplay) {
  const struct {
    int desktopW, desktopH, usableW, usableH, w, h;
  } cases[] = {
      {1920, 1080, 1920, 1080, 1920, 1050},  // no room for the 30-row band: 30 rows less
      {1920, 1200, 1920, 1200, 1920, 1170},
      {1920, 1080, 1920, 1040, 1920, 1010},  // a panel along the top or bottom
      {1920, 1080, 1856, 1080, 1856, 1050},  // a dock at the side
      {1366, 768, 1366, 900, 1366, 768},     // room enough: as the desktop
      {1366, 768, 1366, 798, 1366, 768},
      {2560, 1440, 1280, 700, 1280, 670},
      {1920, 1080, 300, 200, 480, 240},  // never below the least size
  };
  for (const auto& c : cases) {
    int w = c.desktopW, h = c.desktopH;
    // w and h go in as the desktop size and come back as the fitted one, so they are set afresh
    // for each case.
    fitDesktopToUsableArea(&w, &h, c.usableW, c.usableH);
    EXPECT_EQ(w, c.w) << c.desktopW << "x" << c.desktopH << " in " << c.usableW << "x" << c.usableH;
    EXPECT_EQ(h, c.h) << c.desktopW << "x" << c.desktopH << " in " << c.usableW << "x" << c.usableH;
  }
  // The metrics from a fitted 1920 x 1080 display: the client is 1920 x 1080.
  int w = 1920, h = 1080;
  fitDesktopToUsableArea(&w, &h, 1920, 1080);
  setScreenMetrics(w, h);
  // The fitted height is 1050, and the band's 30 rows on top fill the display's 1080.
  EXPECT_EQ(screen.screenHeight + 30, 1080);
  EXPECT_EQ(screen.viewHeight, 950);
  EXPECT_EQ(screen.viewWidth, 1488);
}

// Runs the program twice with scripts on its standard input. The first zooms with the wheel and
// then goes on with keys; the second does the keys alone from the start. Two notches in and one
// out must give the same picture file as F3, F3, F4.
TEST(ScriptWheel, OneNotchIsOneZoomStepAndTheSizeGivenIsKept) {
  const std::string dir = makeTempDir("wheel");
  const std::string mesh = std::string(sourceDir) + "/samples/torus.3ds";
  const std::string script = "set \"run / stop\" 0\nframes 2\nwheel 300 300 2\nwheel 300 300 -1\nframes 2\nview " +
                             dir + "/wheel.png\nkey F3\nkey F3\nkey F4\nframes 2\nview " + dir + "/keys.png\n" +
                             "wheel 300 300 0\n";
  ProgramRun run = runProgram(programBaseline, {"--headless", "--screen", "1920x1080", "--script", "-", mesh}, script);
  // The wheel line with 0 notches is the 12th of the script and stands last on purpose: both views
  // are already written when the program stops there with exit code 2.
  EXPECT_EQ(run.exitCode, 2) << run.err;  // the last line: no notches
  EXPECT_NE(run.err.find("script:12: malformed line"), std::string::npos) << run.err;
  const std::string wheel = readFileBytes(dir + "/wheel.png");
  std::string keys = readFileBytes(dir + "/keys.png");
  ASSERT_GT(wheel.size(), 100u);
  EXPECT_FALSE(wheel == keys);  // three more steps
  // The same as the keys from the same start, and the size as given.
  const std::string script2 = "set \"run / stop\" 0\nframes 2\nkey F3\nkey F3\nkey F4\nframes 2\nview " + dir +
                              "/keys.png\nshot " + dir + "/shot.png\n";
  // This run writes keys.png again from the starting zoom, so the file has to be read anew before
  // it is compared with wheel.png.
  run = runProgram(programBaseline, {"--headless", "--screen", "1920x1080", "--script", "-", mesh}, script2);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  keys = readFileBytes(dir + "/keys.png");
  EXPECT_TRUE(wheel == keys);
  const std::string shot = readFileBytes(dir + "/shot.png");
  ASSERT_GT(shot.size(), 24u);
  // PNG stores numbers with the high byte first. Each char goes through uint8_t before it is
  // widened, because a negative char would otherwise fill the upper bits with ones.
  auto be32 = [&](size_t at) {
    return (uint32_t)(uint8_t)shot[at] << 24 | (uint32_t)(uint8_t)shot[at + 1] << 16 |
           (uint32_t)(uint8_t)shot[at + 2] << 8 | (uint8_t)shot[at + 3];
  };
  // In a PNG the width stands at byte 16 and the height at byte 20, after the 8-byte signature and
  // the length and type of the first chunk. The height of 1110 is the given 1080 plus the band of
  // 30, so a size set with --screen is not fitted to a display.
  EXPECT_EQ(be32(16), 1920u);
  EXPECT_EQ(be32(20), 1110u);
}

}  // namespace
