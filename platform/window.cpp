// Backend choice and the window's life: start-up, the one window with its
// client image, presenting, shutdown. Headless keeps only the client image;
// SDL adds a real window that shows it (sdl_window.cpp).
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform_internal.h"

bool headlessMode = false;

namespace {
std::string windowTitle;
std::thread::id windowThread;
}

// Before the platform starts every thread counts as the window's.
bool platformOnWindowThread() {
  return windowThread == std::thread::id() || std::this_thread::get_id() == windowThread;
}

void platformSetWindowTitle(const char* title) {
  windowTitle = title ? title : "";
  if (!headlessMode) sdlSetWindowTitle(windowTitle.c_str());
}

const char* platformWindowTitle() { return windowTitle.c_str(); }

bool platformInit(const PlatformOptions& options, int* desktopWidth, int* desktopHeight) {
  headlessMode = options.headless;
  windowThread = std::this_thread::get_id();
  clearMessageQueue();
  if (!headlessMode) return sdlInit(options, desktopWidth, desktopHeight);
  *desktopWidth = options.screenWidth > 0 ? options.screenWidth : 1366;
  *desktopHeight = options.screenHeight > 0 ? options.screenHeight : 768;
  return true;
}

bool platformIsHeadless() { return headlessMode; }

bool platformUsableArea(int* width, int* height) {
  int x, y;
  return !headlessMode && sdlUsableArea(&x, &y, width, height);
}

bool platformCreateWindow(const char* title, int clientWidth, int clientHeight) {
  platformDestroyWindow();
  if (clientWidth <= 0 || clientHeight <= 0 || clientWidth > 32767 || clientHeight > 32767) return false;
  // Black at start, like a freshly created window with a black background.
  clientImage.pixels = (uint32_t*)calloc((size_t)clientWidth * (size_t)clientHeight, 4);
  if (!clientImage.pixels) return false;
  clientImage.width = clientWidth;
  clientImage.height = clientHeight;
  clientImage.dirty = true;
  windowTitle = title ? title : "";
  if (!headlessMode && !sdlCreateWindow(windowTitle.c_str(), clientWidth, clientHeight)) {
    platformDestroyWindow();
    return false;
  }
  return true;
}

void platformDestroyWindow() {
  if (!headlessMode) sdlDestroyWindow();
  free(clientImage.pixels);
  clientImage.pixels = nullptr;
  clientImage.width = clientImage.height = 0;
  clientImage.dirty = false;
}

void platformShutdown() {
  platformDestroyWindow();
  clearMessageQueue();
  clearChooserAnswers();
  if (!headlessMode) sdlShutdown();
}

// Only the window's thread talks to the window: elsewhere the picture waits
// for that thread's next present.
void platformPresent() {
  if (!platformOnWindowThread()) return;
  std::lock_guard<std::mutex> hold(clientImage.lock);
  if (!headlessMode) sdlPresent();
  clientImage.dirty = false;
}
