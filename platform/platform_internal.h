// State shared by the pieces of the platform layer: the client image that
// both window backends draw into, the message queue, and the entry points of
// the SDL backend. Nothing outside platform/ includes this (tests aside).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/platform.h"

// The client area as a memory image, width x height pixels of 0x00RRGGBB,
// top row first; pixels is nullptr while there is no window (the window
// functions create and free it).
struct ClientImage {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Set by everything that changes the image, cleared by a present.
  std::atomic<bool> dirty{false};
  // Held while the image is drawn into or presented: the shell's long work
  // may draw (the panel, the statistics) while the window's thread draws
  // the progress line and presents.
  std::mutex lock;
};
// The window's image. Made and released by the window's creation and
// destruction (window.cpp); its pixels written by the platform's drawing
// calls under the lock and presented by the window's thread.
extern ClientImage clientImage;
// True for a run without a window. Set once by the window's creation from
// the start-up options; read by the platform's dialogs, message boxes and
// message queue.
extern bool headlessMode;

// Draws text in the system font with the given colours, one 8 x 16 cell per
// character, clipped to the client area.
void drawClientText(int x, int y, const char* text, int length, uint32_t ink, uint32_t paper);
// Fills a rectangle of the client area, clipped.
void fillClientRect(int x, int y, int width, int height, uint32_t colour);

// Message queue internals. Input from the window goes through
// queueInputMessage, where a mouse move replaces a mouse move at the tail of
// the queue, so a fast-moving cursor never piles up stale positions, and
// wheel notches at the same point add up into the wheel message at the tail
// (posted messages are kept one by one).
void queueInputMessage(const PlatformMessage& message);
bool takeQueuedMessage(PlatformMessage* message);
// Queues the message unless one of its kind is waiting already.
void queueInputMessageUnlessWaiting(const PlatformMessage& message);
void clearMessageQueue();

// Drops the chooser answers still queued (at shutdown).
void clearChooserAnswers();

// SDL backend (sdl_window.cpp).
bool sdlInit(const PlatformOptions& options, int* desktopWidth, int* desktopHeight);
// The usable area of the first display (its position and size).
bool sdlUsableArea(int* x, int* y, int* width, int* height);
bool sdlCreateWindow(const char* title, int clientWidth, int clientHeight);
void sdlDestroyWindow();
void sdlShutdown();
void sdlPresent();
// Turns every pending SDL event into queued messages.
void sdlPumpEvents();
// Waits up to `milliseconds` for an SDL event and turns it (and any others
// pending) into queued messages.
void sdlWaitEvents(int milliseconds);
bool sdlMessageBox(const char* text);
void sdlSetWindowTitle(const char* title);
