// The SDL2 window backend. The window shows the client image through a
// streaming texture, one to one at the top left; SDL's events become the
// window messages of platform.h, with SDL keys turned into virtual-key codes
// and positions into packed client coordinates.
#include <SDL.h>

#include <cstdio>

#include "platform/platform_internal.h"

namespace {

// SDL events, taken by sdlPumpEvents or sdlWaitEvents, are translated one at a time into messages
// on the input queue, while the picture travels the other way, from clientImage into the texture
// and on to the renderer. sdlInit has to succeed first: until it sets videoStarted, creating a
// window, reading events and showing a message box do nothing. Window, renderer and texture are
// built in that order and torn down together, so a non-null texture means the other two exist.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool videoStarted = false;
// Held left and right buttons as message bits, kept here so that move and leave messages can
// report them too.
uint32_t mouseButtons = 0;

// Returns 0 for a key without a code, and translateEvent then queues nothing. Letter keycodes are
// lower-case ASCII, so SDLK_c gives 0x41 + 2 = 0x43.
uint32_t virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 0x41 + (uint32_t)(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return 0x30 + (uint32_t)(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return keyF1 + (uint32_t)(key - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so it can't join this range and has its own case below.
  // Keypad 5 gives 0x61 + 4 = 0x65.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (uint32_t)(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return keyBackspace;
    case SDLK_TAB: return keyTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return keyReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return keyShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return keyControl;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    case SDLK_PAGEUP: return keyPageUp;
    case SDLK_PAGEDOWN: return keyPageDown;
    case SDLK_END: return keyEnd;
    case SDLK_HOME: return keyHome;
    case SDLK_LEFT: return keyLeft;
    case SDLK_UP: return keyUp;
    case SDLK_RIGHT: return keyRight;
    case SDLK_DOWN: return keyDown;
    case SDLK_INSERT: return keyInsert;
    case SDLK_DELETE: return keyDelete;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return keyKeypadAdd;
    case SDLK_KP_MINUS: return keyKeypadSubtract;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

// Takes the modifiers stored in the key event, so a key handled late keeps those it was pressed
// with. Mouse button and motion events carry none, hence the live query in mouseState.
uint32_t keyModifiers(Uint16 mod) {
  return ((mod & KMOD_SHIFT) ? (uint32_t)keyModShift : 0u) | ((mod & KMOD_CTRL) ? (uint32_t)keyModCtrl : 0u);
}

uint32_t mouseState() {
  SDL_Keymod mod = SDL_GetModState();
  return mouseButtons | ((mod & KMOD_SHIFT) ? (uint32_t)mouseShift : 0u) | ((mod & KMOD_CTRL) ? (uint32_t)mouseCtrl : 0u);
}

// One close of the window gives both a close and a quit event: one message
// for both. A later close (after a quit that was not confirmed) gives another.
void postDestroyOnce() { queueInputMessageUnlessWaiting({messageDestroy, 0, 0}); }

// Text input arrives as UTF-8; each Latin-1 character becomes a char message.
void queueText(const char* text) {
  const uint8_t* p = (const uint8_t*)text;
  while (*p) {
    uint32_t code;
    if (p[0] < 0x80) {
      code = *p++;
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      // Five bits of the lead byte and six of the next: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. The
      // check on the second byte also keeps the step of two from jumping over the terminating
      // zero.
      code = (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else {
      ++p;  // beyond Latin-1 (or a stray byte): skip to the next character
      while ((*p & 0xC0) == 0x80) ++p;
      continue;
    }
    queueInputMessage({messageChar, code, 0});
  }
}

void queueMouseButton(const SDL_MouseButtonEvent& event, bool down) {
  uint32_t bit = event.button == SDL_BUTTON_LEFT ? (uint32_t)mouseLeftButton
                 : event.button == SDL_BUTTON_RIGHT ? (uint32_t)mouseRightButton : 0u;
  if (!bit) return;
  // The held set changes before the message is built, so a down message includes its own button
  // and an up message does not.
  if (down) mouseButtons |= bit;
  else mouseButtons &= ~bit;
  uint32_t kind = bit == mouseLeftButton ? (down ? messageLeftDown : messageLeftUp) : (down ? messageRightDown : messageRightUp);
  queueInputMessage({kind, mouseState(), packPoint(event.x, event.y)});
}

// One message per wheel event: its whole notches (a touchpad's fractional
// steps give none) at the cursor.
void queueWheel(const SDL_MouseWheelEvent& event) {
  int notches = event.y;
  // A flipped event has its sign reversed by the system's scroll setting; negating it restores the
  // wheel's physical direction.
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  if (notches == 0) return;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  // The position stored in the event is where the wheel turned; the older query gives the cursor
  // as it is now.
  const int x = event.mouseX, y = event.mouseY;
#else
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
#endif
  // A negative count travels as two's complement, -1 as 0xFFFFFFFF, so the receiver must cast it
  // back to signed.
  queueInputMessage({messageMouseWheel, (uint32_t)(int32_t)notches, packPoint(x, y)});
}

void translateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      postDestroyOnce();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        postDestroyOnce();
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        clientImage.dirty = true;
        platformInvalidate();
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        clientImage.dirty = true;
      } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        queueInputMessage({messageMouseLeave, mouseState(), 0});
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // SDL's auto-repeat arrives as further key-down events, and each gives another message.
      uint32_t key = virtualKey(event.key.keysym.sym);
      if (key)
        queueInputMessage({event.type == SDL_KEYDOWN ? messageKeyDown : messageKeyUp,
                           key | keyModifiers(event.key.keysym.mod), 0});
      break;
    }
    case SDL_TEXTINPUT:
      queueText(event.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      queueMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEMOTION:
      queueInputMessage({messageMouseMove, mouseState(), packPoint(event.motion.x, event.motion.y)});
      break;
    case SDL_MOUSEWHEEL:
      queueWheel(event.wheel);
      break;
    default:
      break;
  }
}

}  // namespace

// May be called again without restarting video. Each option overrides its own dimension:
// screenWidth 1920 with screenHeight 0 on a 1366 by 768 desktop gives 1920 by 768.
bool sdlInit(const PlatformOptions& options, int* desktopWidth, int* desktopHeight) {
  if (!videoStarted) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      fprintf(stderr, "SDL: %s\n", SDL_GetError());
      return false;
    }
    videoStarted = true;
  }
  SDL_DisplayMode mode;
  int width = 1366, height = 768;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    width = mode.w;
    height = mode.h;
  }
  *desktopWidth = options.screenWidth > 0 ? options.screenWidth : width;
  *desktopHeight = options.screenHeight > 0 ? options.screenHeight : height;
  return true;
}

// The outputs are written only on success; sdlCreateWindow relies on this to keep its 0, 0
// position when the query fails.
bool sdlUsableArea(int* x, int* y, int* width, int* height) {
  SDL_Rect area;
  if (!videoStarted || SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
  *x = area.x;
  *y = area.y;
  *width = area.w;
  *height = area.h;
  return true;
}

bool sdlCreateWindow(const char* title, int clientWidth, int clientHeight) {
  if (!videoStarted) return false;
  // At the top left of the usable area, so a panel along the top does not
  // cover the band above the viewport.
  int x = 0, y = 0, width, height;
  sdlUsableArea(&x, &y, &width, &height);
  window = SDL_CreateWindow(title, x, y, clientWidth, clientHeight, SDL_WINDOW_SHOWN);
  if (window) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer)
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, clientWidth, clientHeight);
  // One test covers all three steps, as a failed window or renderer leaves the texture null. The
  // error is read before the cleanup, whose SDL calls could replace it.
  if (!texture) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    sdlDestroyWindow();
    return false;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_StartTextInput();
  // A button held when an earlier window closed may never have sent its release.
  mouseButtons = 0;
  return true;
}

// The texture goes first because destroying a renderer also frees its textures. Nulling the
// pointers makes a repeated call harmless.
void sdlDestroyWindow() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void sdlShutdown() {
  sdlDestroyWindow();
  if (videoStarted) SDL_Quit();
  videoStarted = false;
}

void sdlPresent() {
  if (!texture || !clientImage.pixels) return;
  // The pitch is in bytes: 800 pixels make 3200. The null rectangle updates the whole texture, so
  // clientImage must keep the size the texture was created with.
  SDL_UpdateTexture(texture, nullptr, clientImage.pixels, clientImage.width * 4);
  SDL_Rect whole = {0, 0, clientImage.width, clientImage.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // The back buffer is undefined after a present, so anything outside the image has to be cleared
  // each time.
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &whole);
  SDL_RenderPresent(renderer);
}

void sdlPumpEvents() {
  if (!videoStarted) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) translateEvent(event);
}

void sdlWaitEvents(int milliseconds) {
  if (!videoStarted) return;
  SDL_Event event;
  // Sleeps until the first event or the timeout, then drains the rest, so a burst is handled in
  // one call.
  if (SDL_WaitEventTimeout(&event, milliseconds)) translateEvent(event);
  sdlPumpEvents();
}

void sdlSetWindowTitle(const char* title) {
  if (window) SDL_SetWindowTitle(window, title);
}

bool sdlMessageBox(const char* text) {
  if (!videoStarted) return false;
  // With no window yet, the null parent gives a free-standing box, so start-up errors can be shown
  // too.
  bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, window) == 0;
  clientImage.dirty = true;  // the box may have covered the window
  return shown;
}
