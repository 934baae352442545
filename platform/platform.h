// Thin platform layer: window and messages, showing images, message boxes,
// the open-file chooser, page memory, whole files, threads and sleep.
//
// Two window backends share this interface: SDL2 (a real window) and a
// headless one whose client area lives in memory and whose input comes from
// a script. Everything above this layer talks in client coordinates and in
// virtual-key codes, so the shell reads the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- messages

// Message kinds, numbered like the window messages the shell was designed
// around so the window procedure can switch on them directly.
enum : uint32_t {
  messageDestroy = 0x0002,
  messagePaint = 0x000F,
  messageQuit = 0x0012,
  messageKeyDown = 0x0100,
  messageKeyUp = 0x0101,
  messageChar = 0x0102,
  messageMouseMove = 0x0200,
  messageLeftDown = 0x0201,
  messageLeftUp = 0x0202,
  messageRightDown = 0x0204,
  messageRightUp = 0x0205,
  // The wheel: first = notches as a signed 32-bit value (positive away from
  // the user), second = the cursor's client point.
  messageMouseWheel = 0x020A,
  // The cursor has left the client area.
  messageMouseLeave = 0x02A3,
  // Script-only: activate a panel button as a click on it would.
  // first = button id, second = 0.
  messageScriptButton = 0x8001,
};

// Virtual-key codes used by the shell.
enum : uint32_t {
  keyTab = 0x09,
  keyEscape = 0x1B,
  keySpace = 0x20,
  keyUp = 0x26,
  keyKeypadAdd = 0x6B,
  keyKeypadSubtract = 0x6D,
  keyF1 = 0x70,  // F1 .. F12 are 0x70 .. 0x7B
};

// Further virtual-key codes the SDL backend sends (letters are their
// upper-case code 0x41 .. 0x5A, digits 0x30 .. 0x39).
enum : uint32_t {
  keyBackspace = 0x08,
  keyReturn = 0x0D,
  keyShift = 0x10,
  keyControl = 0x11,
  keyPageUp = 0x21,
  keyPageDown = 0x22,
  keyEnd = 0x23,
  keyHome = 0x24,
  keyLeft = 0x25,
  keyRight = 0x27,
  keyDown = 0x28,
  keyInsert = 0x2D,
  keyDelete = 0x2E,
  keySlash = 0xBF,  // the / ? key of a US keyboard
};

// Modifier bits carried in the high half of `first` of a key message.
enum : uint32_t {
  keyModShift = 0x10000,
  keyModCtrl = 0x20000,
};

// Button and modifier bits carried in `first` of a mouse message: the state
// after the event (so a left release no longer has mouseLeftButton).
enum : uint32_t {
  mouseLeftButton = 0x0001,
  mouseRightButton = 0x0002,
  mouseShift = 0x0004,
  mouseCtrl = 0x0008,
};

struct PlatformMessage {
  uint32_t kind;
  uint32_t first;   // key: virtual-key code (and modifier bits); mouse: button state
  uint32_t second;  // mouse: x in the low 16 bits, y in the high 16 bits (signed)
};

inline int16_t messageX(const PlatformMessage& m) { return (int16_t)(m.second & 0xFFFF); }
inline int16_t messageY(const PlatformMessage& m) { return (int16_t)(m.second >> 16); }
inline uint32_t packPoint(int x, int y) { return ((uint32_t)(uint16_t)x) | ((uint32_t)(uint16_t)y << 16); }

// ---------------------------------------------------------------- window

struct PlatformOptions {
  bool headless = false;
  int screenWidth = 0;   // 0: take the display's size (headless: 1366)
  int screenHeight = 0;  // 0: take the display's size (headless: 768)
};

// Starts the backend. Fills the desktop size (system metrics 0 and 1).
bool platformInit(const PlatformOptions& options, int* desktopWidth, int* desktopHeight);
bool platformIsHeadless();
// The part of the display the window opens on that a window may cover (the
// desktop less task bars and panels). False when there is none to fit to
// (headless).
bool platformUsableArea(int* width, int* height);
// Creates the one window with the given client size. False on failure.
bool platformCreateWindow(const char* title, int clientWidth, int clientHeight);
void platformDestroyWindow();
void platformShutdown();

// Copies a width x height block of a 32-bit 0x00RRGGBB image, whose rows are
// sourceStride pixels apart, to client position (x, y), one to one.
void platformShowImage(const uint32_t* pixels, int sourceStride, int x, int y, int width, int height);
// Draws text in the system font (8 x 16) at client position (x, y): white on
// black, one cell per character.
void platformDrawText(int x, int y, const char* text, int length);
// The client area as the backends keep it (clientWidth x clientHeight pixels).
const uint32_t* platformClientPixels();
int platformClientWidth();
int platformClientHeight();
// Makes what has been shown visible (the SDL backend presents its texture).
void platformPresent();

// Looks at the queue; when a message is waiting, takes it into *message and
// returns true. Never blocks.
bool platformPeekMessage(PlatformMessage* message);
// Blocks until a message is waiting and takes it.
void platformWaitMessage(PlatformMessage* message);
void platformPostMessage(const PlatformMessage& message);
// True when a message is waiting (after taking in what the system has).
bool platformMessagePending();
void platformPostQuit(int exitCode);
// Asks for a repaint message.
void platformInvalidate();

// Modal message box with an OK button. Headless: prints "message: TEXT" on
// standard error and returns.
void platformMessageBox(const char* text);
// Off the window's thread (the shell's long work) a message box is counted
// at once and shown by the next platformShowDeferredMessageBoxes on the
// window's thread.
void platformShowDeferredMessageBoxes();
// True on the thread that started the platform, the one that owns the window.
bool platformOnWindowThread();
// How many message boxes have been shown so far: a change that shows one
// (its failure) can tell so afterwards.
unsigned platformMessageBoxCount();

// Modal open-file chooser. `path` (capacity 260) holds the remembered path on
// entry and the chosen one on success. `filters` is a list of
// (shown text, pattern) pairs ending with a null text. Returns false on cancel.
// With the SDL backend it is drawn over the client area, serves paint
// messages itself while open, puts the client area back and asks for a
// repaint when it closes; a destroy or quit message cancels it and is posted
// again for the caller. A chosen path that does not fit `capacity` is refused
// with the message "Path too long." and the chooser stays open.
struct FileFilter {
  const char* shown;
  const char* pattern;
};
bool platformChooseFile(char* path, int capacity, const FileFilter* filters);
// The same chooser for a file to be written: a typed name (the shown
// filter's extension added when it has none), a file that need not exist,
// and "overwrite? Y/N" before an existing one is chosen. Headless: the
// queued answers, taken as they stand.
bool platformChooseSaveFile(char* path, int capacity, const FileFilter* filters);

// Sets the window's title (headless: kept for platformWindowTitle).
void platformSetWindowTitle(const char* title);
const char* platformWindowTitle();

// Headless answers for the chooser, queued by the script: an empty path is a
// cancel. The chooser takes the oldest one; with none queued it asks
// `platformChooserAnswerSource` (the script) for one, and cancels when that
// gives none.
void platformQueueChooserAnswer(const char* path);
extern bool (*platformChooserAnswerSource)();

void platformSleep(int milliseconds);
double platformSeconds();  // monotonic clock

// ---------------------------------------------------------------- memory

// Zero-filled, page-aligned memory straight from the system. nullptr on failure.
void* pageAlloc(size_t bytes);
void pageFree(void* memory, size_t bytes);
// Test hook: the n-th following call of pageAlloc fails (1 = the next one);
// 0 turns the hook off.
void pageAllocFailAfter(int n);
// True while the hook is armed and has not fired yet.
bool pageAllocFailPending();
// Test hook: the bytes asked for by the calls of pageAlloc that succeeded so
// far.
size_t pageAllocBytesSoFar();

// ---------------------------------------------------------------- files

// Reads a whole regular file into page memory (with 16 spare zero bytes);
// release it with pageFree(*data, *size + 16). False when it cannot be
// opened, is not a regular file, cannot be read whole, or turns out shorter
// or longer than its size at open (it changed while read); *data is then
// nullptr.
bool readWholeFile(const char* path, uint8_t** data, size_t* size);
// The same, telling why it failed: the file could not be had as above, or
// the memory for its image could not. `reason`, when given, receives the
// cause of a failure in words ("No such file or directory", "is a folder",
// "not a regular file", "changed while it was read", "Memory fail.").
enum FileReadResult { fileRead, fileUnreadable, fileOutOfMemory };
FileReadResult readWholeFileResult(const char* path, uint8_t** data, size_t* size, std::string* reason = nullptr);
// Writes a whole file atomically: a temporary file in the same directory,
// renamed over the target. False on any failure (the target is untouched);
// `reason`, when given, then says why ("Permission denied", "is a folder").
bool writeWholeFile(const char* path, const void* data, size_t size, std::string* reason = nullptr);

// Writes a 32-bit 0x00RRGGBB image as an 8-bit RGB PNG. False on failure.
bool writePng(const char* path, const uint32_t* pixels, int width, int height, int stride);

// ---------------------------------------------------------------- threads

// Starts a thread running entry(argument); pins it to `cpu` when cpu >= 0 and
// the machine has that processor. Returns an opaque handle, or 0 on failure.
uintptr_t platformStartThread(void (*entry)(void*), void* argument, int cpu);
void platformJoinThread(uintptr_t handle);
// Test hook: the next n calls of platformStartThread fail (0 = none).
void platformThreadStartFailures(int n);
int platformProcessorCount();
// The number of the k-th processor (k = 0, 1, ...) this process may run on,
// or -1 when it may use fewer than k + 1.
int platformAllowedProcessor(int k);

// ---------------------------------------------------------------- font

// The system font: 256 glyphs of 8 x 16 pixels, one byte per row, bit 7 the
// leftmost pixel, indexed by the Latin-1 code of the character.
extern const uint8_t systemFont[256][16];
