// The command panel: drawing, arming and activating buttons by press and
// release, hotkeys, the scroll drag and its limits; the rectangle outline and
// the statistics block that sit beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "mesh/analysis.h"
#include "meshops/collided_edges.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/statistics.h"
#include "shell/small_text.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t green = 0x00FF00, white = 0xFFFFFF;

class PanelTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("panel"));
    drawPanel();
  }

  // Client point of a panel point at the current scroll offset.
  static int16_t clientX(int px) { return (int16_t)(screen.viewWidth + px); }
  static int16_t clientY(int py) { return (int16_t)(py - scrollOffset()); }
  // A point inside the button, in client coordinates.
  static int16_t insideX(uint16_t id) { return clientX(button(id).x1 + 10); }
  static int16_t insideY(uint16_t id) { return clientY(button(id).y1 + 9); }


  // A whole scroll drag on free panel space (between the first two columns).
  static void scrollBy(int dy) {
    panelPress(clientX(100), 100);
    panelMove(clientX(100), (int16_t)(100 + dy));
    panelRelease(clientX(100), (int16_t)(100 + dy));
  }
};

// The key-hint font file read without the build's converter: each code's
// glyph placed in its cell by the file's own metrics, bitmaps and encodings,
// for the layout of the misc-fixed files (metrics in the compressed form,
// most significant byte and bit first, one-byte codes).
class FontFileReader {
 public:
  explicit FontFileReader(const std::string& path) {
    const ProgramRun run = runProgram("/bin/gzip", {"-dc", path}, "");
    bytes_ = run.exitCode == 0 ? run.out : "";
  }
  bool ok() const { return bytes_.size() > 8 && bytes_.compare(0, 4, "\x01" "fcp") == 0; }

  // Whether every table has the layout this reader knows.
  bool layoutKnown() const {
    for (uint32_t type : {2u, 4u, 8u, 32u})
      if ((formatOf(type) & 0xC) != 0xC || !offsetOf(type)) return false;
    const uint32_t encodings = offsetOf(32);
    return (formatOf(4) & 0xFFFFFF00) == 0x100 && big16(encodings + 8) == 0 && big16(encodings + 10) == 0;
  }

  // The glyph cell of the code as rows of '#' (ink) and '.', top row first.
  std::string cell(int code, int width, int height) const {
    std::string picture;
    for (int r = 0; r < height; ++r) picture += std::string((size_t)width, '.') + "\n";
    const uint32_t encodings = offsetOf(32), metrics = offsetOf(4), bitmaps = offsetOf(8);
    const int first = big16(encodings + 4), last = big16(encodings + 6);
    if (code < first || code > last) return picture;
    const int glyph = big16(encodings + 14 + 2 * (code - first));
    if (glyph == 0xFFFF) return picture;
    auto metric = [&](int k) { return (int)byte(metrics + 6 + 5 * glyph + k) - 0x80; };
    const int left = metric(0), right = metric(1), glyphAscent = metric(3), glyphDescent = metric(4);
    const int ascent = (int)big32(offsetOf(2) + 12);
    const uint32_t glyphCount = big32(bitmaps + 4);
    const uint32_t data = bitmaps + 8 + 4 * glyphCount + 16, start = data + big32(bitmaps + 8 + 4 * glyph);
    const int pad = 1 << (formatOf(8) & 3), rowBytes = (right - left + 8 * pad - 1) / (8 * pad) * pad;
    for (int r = 0; r < glyphAscent + glyphDescent; ++r) {
      for (int c = 0; c < right - left; ++c) {
        const int row = ascent - glyphAscent + r, column = left + c;
        if (row < 0 || row >= height || column < 0 || column >= width) continue;
        if (byte(start + r * rowBytes + c / 8) & (0x80 >> (c % 8))) picture[(size_t)(row * (width + 1) + column)] = '#';
      }
    }
    return picture;
  }

 private:
  uint32_t byte(uint32_t at) const { return at < bytes_.size() ? (uint8_t)bytes_[at] : 0; }
  uint32_t little32(uint32_t at) const {
    return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
  }
  uint32_t big32(uint32_t at) const { return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3); }
  int big16(uint32_t at) const { return (int)(byte(at) << 8 | byte(at + 1)); }
  // The table of contents' entry of a table type: its format or offset.
  uint32_t entryWord(uint32_t type, int word) const {
    for (uint32_t i = 0; i < little32(4); ++i)
      if (little32(8 + 16 * i) == type) return little32(8 + 16 * i + 4 * word);
    return 0;
  }
  uint32_t formatOf(uint32_t type) const { return entryWord(type, 1); }
  uint32_t offsetOf(uint32_t type) const { return entryWord(type, 3); }

  std::string bytes_;
};

// The picture drawSmallText makes of the text in a blank image.
std::string smallTextPicture(const char* text, int width, int height) {
  std::vector<uint32_t> image((size_t)(width * height), 0);
  drawSmallText(0, 0, 1, image.data(), width, height, text);
  std::string picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture += image[(size_t)(y * width + x)] ? '#' : '.';
    picture += "\n";
  }
  return picture;
}

TEST(PointInRect, HalfOpenOnSignedValues) {
  struct Case {
    int16_t x, y;
    bool inside;
  } cases[] = {{2, 2, true},   {84, 19, true},  {85, 10, false}, {10, 20, false},
               {1, 10, false}, {10, 1, false},  {-5, 10, false}, {10, -32768, false}};
  for (const Case& c : cases) EXPECT_EQ(pointInRect(c.x, c.y, 2, 2, 85, 20), c.inside) << c.x << "," << c.y;
  EXPECT_TRUE(pointInRect(-3, -3, -10, -10, 0, 0));
}

TEST(DrawRectOutline, CoversTheBorderAndNothingElse) {
  constexpr int w = 40, h = 30;
  std::vector<uint32_t> image(w * h, 0x123456);
  drawRectOutline(3, 4, 20, 15, green, image.data(), w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inBox = x >= 3 && x <= 20 && y >= 4 && y <= 15;
      const bool border = inBox && (x == 3 || x == 20 || y == 4 || y == 15);
      ASSERT_EQ(image[y * w + x], border ? green : 0x123456u) << x << "," << y;
    }
  }
}

TEST_F(PanelTest, DrawPanelOutlinesLabelsOptionsAndThumb) {
  const ButtonRecord& rotary = button(buttonRotary);
  EXPECT_EQ(panelBuffer[rotary.y1 * 400 + rotary.x1], green);
  EXPECT_EQ(panelBuffer[rotary.y2 * 400 + rotary.x2], green);
  EXPECT_EQ(panelBuffer[(rotary.y1 + 1) * 400 + rotary.x1 + 1], 0u);
  // The label is drawn from x1 + 3, the option label from x1 + 93.
  auto ink = [](int x0, int y0, int width) {
    int n = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + width; ++x) n += panelBuffer[y * 400 + x] == white;
    return n;
  };
  EXPECT_GT(ink(rotary.x1 + 3, rotary.y1, 8), 0);      // "r"
  EXPECT_GT(ink(rotary.x1 + 93, rotary.y1, 8), 0);     // "y"
  EXPECT_EQ(ink(rotary.x1 + 93 + 8, rotary.y1, 24), 0);  // "y   " padding
  const ButtonRecord& zoomIn = button(buttonZoomIn);  // no option labels
  EXPECT_EQ(ink(zoomIn.x1 + 93, zoomIn.y1, 32), 0);
  // The option label follows the current option.
  activateButton(buttonRotary);
  activateButton(buttonRotary);
  activateButton(buttonRotary);
  drawPanel();
  EXPECT_GT(ink(rotary.x1 + 93 + 24, rotary.y1, 8), 0);  // "cust"
  // The thumb at (5, 5) .. (15, 25) of the strip, the panel window on the client.
  EXPECT_EQ(scrollStrip[5 * 20 + 5], green);
  EXPECT_EQ(scrollStrip[25 * 20 + 15], green);
  EXPECT_EQ(scrollStrip[15 * 20 + 10], 0u);
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  EXPECT_EQ(client[rotary.y1 * cw + screen.viewWidth + rotary.x1], green);
  EXPECT_EQ(client[5 * cw + screen.screenWidth - 30 + 5], green);
}

TEST(ButtonKeys, NamesOfTheKeysThatReachEachButton) {
  resetButtonTable();
  const struct {
    uint16_t id;
    const char* keys;
  } cases[] = {
      {buttonRotary, "F12"},          {buttonZoomIn, "F3 +"},         {buttonZoomOut, "F4 -"},
      {buttonRandomLight, "Tab"},     {buttonDrawModel, "Space"},     {buttonDoDisplace, "D"},
      {buttonDisplaceFactor, "F"},    {buttonTriangulateScope, ""},   // F reaches dsp factor only
      {buttonRemoveUnused, "H"},      {buttonPlacementEdit, ""},      // H: Rm unu ver; 0x16 is no key
      {buttonPipeSegments, "I"},      {buttonPipeCurveKind, ""},      {buttonPipeQuality, ""},
      {buttonRemoveInside, ""},       {buttonMarkCollided, ""},       {buttonDeleteChunk, ""},
      {buttonRemoveRedundant, "Q"},
  };
  for (const auto& c : cases) {
    char keys[16];
    buttonKeyName(c.id, keys);
    EXPECT_STREQ(keys, c.keys) << button(c.id).label;
  }
  // Every button whose key is sent by keyboards and reaches it shows it.
  int named = 0;
  for (uint16_t id = 1; id <= buttonCount; ++id) {
    char keys[16];
    buttonKeyName(id, keys);
    named += keys[0] != 0;
    EXPECT_GT(std::strlen(buttonDescription(id)), 10u) << id;
  }
  EXPECT_EQ(named, 30);
}

TEST(SmallText, GlyphsAreTheFontFilesOwn) {
  const FontFileReader font(TAMINEL_SMALL_FONT);
  ASSERT_TRUE(font.ok()) << TAMINEL_SMALL_FONT;
  ASSERT_TRUE(font.layoutKnown()) << TAMINEL_SMALL_FONT << ": a table layout this test's reader does not read";
  // Every printable code but the lower-case letters, which take the
  // capitals' glyphs.
  for (int code = 0x20; code <= 0x7E; ++code) {
    const char text[2] = {(char)code, 0};
    const int drawn = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    EXPECT_EQ(smallTextPicture(text, 4, smallGlyphHeight), font.cell(drawn, 4, smallGlyphHeight))
        << "'" << text << "'";
  }
  // The glyphs stand 4 pixels apart, and codes outside printable ASCII
  // leave their cell empty: "F", a gap and "2" side by side.
  std::string sideBySide;
  const std::string f = font.cell('F', 4, smallGlyphHeight), two = font.cell('2', 4, smallGlyphHeight);
  for (int r = 0; r < smallGlyphHeight; ++r)
    sideBySide += f.substr((size_t)(5 * r), 4) + "...." + two.substr((size_t)(5 * r), 4) + "\n";
  EXPECT_EQ(smallTextPicture("F\x7F" "2", 12, smallGlyphHeight), sideBySide);
  EXPECT_EQ(smallTextPicture("F\xE9" "2", 12, smallGlyphHeight), sideBySide);
  // The rows the ink reaches down to, and the width.
  const struct {
    const char* text;
    int inkRows, width;
  } cases[] = {{"F12", 5, 11}, {"Space", 5, 19}, {"Q", 6, 3}, {"q", 6, 3}, {"", 0, 0}, {" ", 0, 3}, {"-", 3, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(smallTextInkRows(c.text), c.inkRows) << "'" << c.text << "'";
    EXPECT_EQ(smallTextWidth(c.text), c.width) << "'" << c.text << "'";
  }
}

TEST(SmallText, ConverterNamesTheFileAndTheReason) {
  const std::string dir = makeTempDir("pcf2inc");
  const FontFileReader font(TAMINEL_SMALL_FONT);
  ASSERT_TRUE(font.ok());
  const ProgramRun unpacked = runProgram("/bin/gzip", {"-dc", TAMINEL_SMALL_FONT}, "");
  writeFileBytes(dir + "/cut.pcf", unpacked.out.substr(0, 4000));
  writeFileBytes(dir + "/text.pcf", "STARTFONT 2.1\n");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {{dir + "/none.pcf.gz", dir + "/out.inc"}, 1, "pcf2inc: cannot read DIR/none.pcf.gz"},
      {{dir + "/text.pcf", dir + "/out.inc"}, 1, "pcf2inc: DIR/text.pcf: not a PCF font"},
      {{dir + "/cut.pcf", dir + "/out.inc"}, 1, "pcf2inc: DIR/cut.pcf: accelerator table cut short"},
      {{TAMINEL_SMALL_FONT, dir + "/no/such/dir/out.inc"}, 1, "pcf2inc: cannot write DIR/no/such/dir/out.inc"},
      {{TAMINEL_SMALL_FONT}, 2, "usage: pcf2inc FONT.pcf.gz OUT.inc"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runProgram(TAMINEL_PCF2INC, c.arguments, "");
    std::string message = c.message;
    if (const size_t at = message.find("DIR"); at != std::string::npos) message.replace(at, 3, dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << message;
    EXPECT_EQ(run.err, message + "\n");
    EXPECT_TRUE(readFileBytes(dir + "/out.inc").empty()) << message;
  }
}

TEST_F(PanelTest, KeyHintsSitRightAlignedUnderTheLabels) {
  // The hint of a button, drawn alone into a blank panel-sized image.
  auto expectedHint = [](const ButtonRecord& b, int shift, int top) {
    std::vector<uint32_t> image(400 * 450, 0);
    char keys[16];
    buttonKeyName(b.id, keys);
    drawSmallText(b.x2 - 2 - smallTextWidth(keys) - shift, b.y1 + top, keyHintColour, image.data(), 400, 450,
                  keys);
    return image;
  };
  // Capitals and digits end on the last row inside the frame, a clear row
  // under the label's letters; the tail of "Q" needs that row, so its hint
  // stands a row higher. "run / stop" ends in a "p" whose descender reaches
  // the hint's rows: its "F11" stands left of it, one column clear.
  const struct {
    uint16_t id;
    int shift, top;
  } cases[] = {{buttonRotary, 0, 13},          {buttonZoomIn, 0, 13},        {buttonDrawModel, 0, 13},
               {buttonRemoveRedundant, 0, 12}, {buttonDoTriangulate, 0, 13}, {buttonRunStop, 2 + 8 - 3, 13}};
  for (const auto& c : cases) {
    const ButtonRecord& b = button(c.id);
    const std::vector<uint32_t> hint = expectedHint(b, c.shift, c.top);
    int ink = 0, rightmost = -1, lowest = -1;
    for (int y = b.y1 + 1; y < b.y2; ++y) {
      for (int x = b.x1 + 1; x < b.x2; ++x) {
        const bool inked = hint[y * 400 + x] == keyHintColour;
        ink += inked;
        if (inked) {
          rightmost = std::max(rightmost, x);
          lowest = std::max(lowest, y);
          EXPECT_GE(y, b.y1 + c.top) << b.label;
        }
        ASSERT_EQ(panelBuffer[y * 400 + x] == keyHintColour, inked) << b.label << " " << x << "," << y;
      }
    }
    EXPECT_GT(ink, 4) << b.label;
    EXPECT_EQ(lowest, b.y2 - 1) << b.label;                 // on the last row inside the frame
    EXPECT_EQ(rightmost, b.x2 - 3 - c.shift) << b.label;  // right-aligned, 3 pixels inside the outline
  }
  // Every grey pixel of the panel lies inside a button's frame.
  for (int y = 0; y < 450; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (panelBuffer[y * 400 + x] != keyHintColour) continue;
      const ButtonRecord* b = buttonPanel.table;
      while (b->pressed != 0xFFFF && !(b->x1 < x && x < b->x2 && b->y1 < y && y < b->y2)) ++b;
      ASSERT_NE(b->pressed, 0xFFFF) << x << "," << y;
    }
  }
  // No hint covers or touches a label pixel: every button's label ink is
  // what the label alone draws, no hint pixel has label ink beside, above or
  // below it (but a hint with a "Q", whose tail needs every row under the
  // letters, may meet their foot from below), and buttons without a key show
  // no hint.
  for (const ButtonRecord* b = buttonPanel.table; b->pressed != 0xFFFF; ++b) {
    std::vector<uint32_t> label(400 * 450, 0);
    drawText(b->x1 + 3, b->y1, label.data(), 400, 450, b->label);
    char keys[16];
    buttonKeyName(b->id, keys);
    int grey = 0;
    for (int y = b->y1 + 1; y < b->y2; ++y) {
      for (int x = b->x1 + 1; x < b->x2; ++x) {
        ASSERT_EQ(panelBuffer[y * 400 + x] == white, label[y * 400 + x] == white) << b->label << " " << x << "," << y;
        if (panelBuffer[y * 400 + x] != keyHintColour) continue;
        ++grey;
        const bool fullHeight = y == b->y1 + keyHintRow;
        for (const int at : {(y - 1) * 400 + x, (y + 1) * 400 + x, y * 400 + x - 1, y * 400 + x + 1})
          if (!fullHeight || at != (y - 1) * 400 + x) {
            EXPECT_NE(label[at], white) << b->label << " " << x << "," << y;
          }
      }
    }
    EXPECT_EQ(grey > 0, keys[0] != 0) << b->label;
  }
}

TEST_F(PanelTest, StripShowsMoreBelowAndPagesBesideTheThumb) {
  const int stripX = screen.screenWidth - 30;
  auto arrowShown = [] { return scrollStrip[240 * 20 + 10] == green; };
  auto pressStrip = [&](int y) {
    panelPress((int16_t)(stripX + 10), (int16_t)y);
    panelRelease((int16_t)(stripX + 10), (int16_t)y);
  };
  EXPECT_TRUE(arrowShown());
  // Below the thumb (rows 5 + s .. 25 + s) pages down by 100, up to 200.
  const struct {
    int y, offset;
    bool arrow;
  } steps[] = {{200, 100, true}, {200, 200, false}, {240, 200, false}, {10, 100, true},
               {10, 1, true},    {2, 1, true},      {120, 101, true}};
  for (const auto& step : steps) {
    pressStrip(step.y);
    EXPECT_EQ(scrollOffset(), step.offset) << step.y;
    EXPECT_EQ(arrowShown(), step.arrow) << step.y;
    EXPECT_FALSE(scrollDragActive());
    EXPECT_EQ(scrollStrip[(5 + step.offset) * 20 + 5], green);  // the thumb follows
  }
  // A press on the thumb itself starts the scroll drag, as on free panel space.
  panelPress((int16_t)(stripX + 10), (int16_t)(15 + scrollOffset()));
  EXPECT_TRUE(scrollDragActive());
  panelMove((int16_t)(stripX + 10), (int16_t)(15 + 101 + 20));
  panelRelease((int16_t)(stripX + 10), (int16_t)(15 + 101 + 20));
  EXPECT_EQ(scrollOffset(), 121);
  // The arrow shows while a button row lies below the window (rows 0 .. 360).
  for (int offset : {0, 50, 110, 111, 200}) {
    resetPanelScroll();
    drawPanel();
    scrollPanel(offset);
    EXPECT_EQ(arrowShown(), offset + 250 < 361) << offset;
  }
}

TEST_F(PanelTest, PressArmsReleaseOverTheArmedButtonActivates) {
  const uint16_t id = buttonDrawModel;
  // Press on the button: armed, inner outline drawn, nothing activated.
  panelPress(insideX(id), insideY(id));
  EXPECT_EQ(button(id).pressed, 1);
  EXPECT_EQ(panelBuffer[(button(id).y1 + 2) * 400 + button(id).x1 + 2], green);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  // Release elsewhere (another button, the viewport): it stays armed.
  panelRelease(insideX(buttonBumps), insideY(buttonBumps));
  panelRelease(100, 300);
  EXPECT_EQ(button(id).pressed, 1);
  EXPECT_EQ(renderMode(), 18);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  // A later press anywhere and a release over it: activated, disarmed.
  panelPress(100, 300);
  panelRelease(insideX(id), insideY(id));
  EXPECT_EQ(button(id).pressed, 0);
  EXPECT_EQ(renderMode(), 19);
  EXPECT_EQ(buttonPanel.activeCommand, id);
  // The redraw drops the pressed look.
  EXPECT_EQ(panelBuffer[(button(id).y1 + 2) * 400 + button(id).x1 + 2], 0u);
  // A release over an unarmed button does nothing.
  buttonPanel.activeCommand = 0;
  panelRelease(insideX(id), insideY(id));
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  EXPECT_EQ(renderMode(), 19);
}

TEST_F(PanelTest, PressOutsideThePanelWindowIsIgnoredReleaseReachesRow450) {
  // Srch Chunk spans panel rows 242 .. 259: at offset 0 its rows down to 250
  // take a press, row 251 does not.
  const uint16_t id = buttonSearchChunks;
  panelPress(insideX(id), 251);
  EXPECT_EQ(button(id).pressed, 0);
  EXPECT_FALSE(scrollDragActive());
  panelPress((int16_t)(screen.viewWidth - 1), 100);  // left of the panel: no drag either
  EXPECT_FALSE(scrollDragActive());
  panelPress(insideX(id), 250);
  EXPECT_EQ(button(id).pressed, 1);
  // A release below the window still finds the armed button...
  panelRelease(insideX(id), 255);
  EXPECT_EQ(buttonOption(id), 1);
  EXPECT_EQ(buttonPanel.activeCommand, id);
  // ...but not below row 450 or left of the panel.
  buttonPanel.activeCommand = 0;
  const uint16_t del = buttonDeleteChunk;  // rows 342 .. 359
  button(del).pressed = 1;
  panelRelease(insideX(del), 451);
  panelRelease((int16_t)(screen.viewWidth - 1), 350);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  panelRelease(insideX(del), 350);
  EXPECT_EQ(buttonPanel.activeCommand, del);
}

TEST_F(PanelTest, ButtonsBelowRow250NeedScrolling) {
  // Press and release down each column at offset 0: ids 38 .. 42 never activate.
  std::set<uint16_t> reached;
  for (int column : {10, 140, 270}) {
    for (int y = 0; y <= 260; ++y) {
      buttonPanel.activeCommand = 0;
      panelPress(clientX(column), (int16_t)y);
      panelRelease(clientX(column), (int16_t)y);
      if (buttonPanel.activeCommand) reached.insert(buttonPanel.activeCommand);
      if (scrollDragActive()) FAIL();
    }
  }
  resetPanelScroll();
  for (uint16_t id = 38; id <= 42; ++id) EXPECT_EQ(reached.count(id), 0u) << id;
  EXPECT_EQ(reached.count(buttonSearchChunks), 1u);  // its top rows show
  EXPECT_EQ(reached.count(buttonCulling), 1u);
  // Scrolled down by 200 all of them can be clicked at their middle.
  scrollBy(200);
  ASSERT_EQ(scrollOffset(), 200);
  for (uint16_t id = 37; id <= 42; ++id) {
    buttonPanel.activeCommand = 0;
    ASSERT_LE(insideY(id), 250);
    panelPress(insideX(id), insideY(id));
    panelRelease(insideX(id), insideY(id));
    EXPECT_EQ(buttonPanel.activeCommand, id);
  }
}

TEST_F(PanelTest, ScrollDragFollowsTheCursorWithinOneTo200) {
  const int16_t x = clientX(100);
  panelPress(x, 100);
  ASSERT_TRUE(scrollDragActive());
  EXPECT_EQ(scrollOffset(), 0);
  panelMove(x, 150);
  EXPECT_EQ(scrollOffset(), 50);
  panelMove(x, 301);  // 201: refused, the offset keeps 50
  EXPECT_EQ(scrollOffset(), 50);
  panelMove(x, 100);  // 0: refused
  EXPECT_EQ(scrollOffset(), 50);
  panelMove(x, 300);  // 200: back in range
  EXPECT_EQ(scrollOffset(), 200);
  // The window on the client shows rows 200 .. 449, the thumb moved down.
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  for (int row : {0, 100, 249})
    for (int col : {2, 85, 130, 399})
      ASSERT_EQ(client[row * cw + screen.viewWidth + col], panelBuffer[(200 + row) * 400 + col]) << row << "," << col;
  EXPECT_EQ(scrollStrip[205 * 20 + 5], green);
  EXPECT_EQ(scrollStrip[5 * 20 + 5], 0u);
  // A second press while the drag lasts does not restart it.
  panelPress(x, 10);
  panelMove(x, 299);
  EXPECT_EQ(scrollOffset(), 199);
  panelRelease(0, 0);  // anywhere
  EXPECT_FALSE(scrollDragActive());
  EXPECT_EQ(scrollOffset(), 199);
  // The next drag starts from there: down to 1, never 0.
  panelPress(x, 240);
  panelMove(x, 42);
  EXPECT_EQ(scrollOffset(), 1);
  panelMove(x, 41);
  EXPECT_EQ(scrollOffset(), 1);
  panelRelease(x, 41);
  EXPECT_EQ(scrollOffset(), 1);
}

TEST_F(PanelTest, RandomDragsKeepTheOffsetInRange) {
  std::mt19937 random(7);
  const int16_t x = clientX(100);
  int accepted = 0, refused = 0;
  for (int drag = 0; drag < 60; ++drag) {
    const int16_t start = (int16_t)(random() % 251);
    panelPress(x, start);
    ASSERT_TRUE(scrollDragActive());
    const int base = scrollOffset();
    for (int m = 0; m < 20; ++m) {
      const int before = scrollOffset();
      const int16_t y = (int16_t)((int)(random() % 1200) - 600);
      panelMove(x, y);
      const int candidate = base + (y - start);
      if (candidate >= 1 && candidate <= 200) {
        ASSERT_EQ(scrollOffset(), candidate);
        ++accepted;
      } else {
        ASSERT_EQ(scrollOffset(), before);
        ++refused;
      }
    }
    const int last = scrollOffset();
    panelRelease(x, 0);
    ASSERT_EQ(scrollOffset(), last);
  }
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
  EXPECT_GE(scrollOffset(), 1);
  EXPECT_LE(scrollOffset(), 200);
}

TEST_F(PanelTest, SharedHotkeysReachOnlyTheFirstButton) {
  struct Case {
    uint16_t key, id;
  } cases[] = {{'F', buttonDisplaceFactor},  {'I', buttonPipeSegments}, {'H', buttonRemoveUnused},
               {0x1E, buttonMarkCollided},   {0x16, buttonPlacementEdit}, {keyKeypadAdd, buttonZoomIn},
               {keyF1 + 11, buttonRotary}, {keySpace, buttonDrawModel}};
  for (const Case& c : cases) {
    resetButtonTable();
    buttonPanel.activeCommand = 0;
    const std::vector<uint8_t> before = buttonOptions();
    pressHotkey(c.key);
    const std::vector<uint8_t> after = buttonOptions();
    EXPECT_EQ(buttonPanel.activeCommand, c.id) << c.key;
    for (int i = 0; i < buttonCount; ++i) {
      const int expected = i + 1 == c.id ? (before[i] + 1) % buttonPanel.table[i].optionCount : before[i];
      EXPECT_EQ(after[i], expected) << "key " << c.key << " button " << i + 1;
    }
  }
  // Keys that no button carries change nothing.
  for (uint16_t key : {(uint16_t)'M', (uint16_t)'N', (uint16_t)'X', (uint16_t)keyUp}) {
    resetButtonTable();
    buttonPanel.activeCommand = 0;
    const std::vector<uint8_t> before = buttonOptions();
    pressHotkey(key);
    EXPECT_EQ(buttonOptions(), before) << key;
    EXPECT_EQ(buttonPanel.activeCommand, 0) << key;
  }
}

TEST_F(PanelTest, DrawModelCyclesThroughAll23ModesAndWraps) {
  std::vector<int> seen;
  for (int i = 0; i < 24; ++i) {
    pressHotkey(keySpace);
    seen.push_back(renderMode());
  }
  std::vector<int> expected;
  for (int i = 0; i < 24; ++i) expected.push_back((18 + 1 + i) % 23);
  EXPECT_EQ(seen, expected);
}

TEST_F(PanelTest, StatisticsShowThreePairsOrMore) {
  // Ink in a text cell block of the statistics image.
  auto ink = [](int x0, int y0, int width, int height) {
    int n = 0;
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) n += statsBuffer[y * 400 + x] == white;
    return n;
  };
  // The weld note beside the collided-edge count: more than half of the
  // collided edges at unwelded seams, and the count shown.
  struct Case {
    uint8_t collided, chunks;
    int32_t collidedEdges, atSeams;
    bool note;
  } cases[] = {{0, 0, 0, 0, false},  {1, 0, 0, 0, false},  {0, 1, 0, 0, false},  {1, 1, 0, 0, false},
               {1, 0, 10, 6, true},  {1, 0, 10, 5, false}, {0, 0, 10, 10, false}, {1, 1, 3, 3, true}};
  for (const Case& c : cases) {
    button(buttonMarkCollided).currentOption = c.collided;
    button(buttonSearchChunks).currentOption = c.chunks;
    analysis.collidedEdgeCount = c.collidedEdges;
    analysis.collidedSeamEdgeCount = c.atSeams;
    drawStatistics();
    for (int y : {2, 19, 36, 53, 70, 87}) EXPECT_GT(ink(5, y, 8, 16), 0) << y;
    EXPECT_EQ(ink(5, 104, 120, 33) > 0, c.collided == 1);
    EXPECT_EQ(ink(200, 0, 176, 34) > 0, c.chunks == 1);
    EXPECT_EQ(ink(200, 104, 200, 33) > 0, c.note) << c.collidedEdges << " " << c.atSeams;
    // Nothing else: right of the three counts' column and below the pairs.
    EXPECT_EQ(ink(5, 138, 395, 2), 0);
    EXPECT_EQ(ink(200, 34, 200, 70), 0);
  }
  analysis.collidedEdgeCount = analysis.collidedSeamEdgeCount = 0;
}

}  // namespace
