// Orbit, wheel and Home. The orbit is the custom rotation of `rotary` "cust"
// with its drag anchored off the press point by four times the current
// angles, so the turn goes on from the picture the user sees; the rotation
// drag itself (its vector, its end at the release) is the window
// procedure's.
#include "shell/view_navigation.h"

#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "shell/editing_state.h"
#include "shell/window_procedure.h"

namespace {

constexpr int rotaryCustom = 3;
constexpr int pipeEditing = 1;
constexpr int rowsPerNotch = 25;

bool orbitWaiting = false;
int16_t orbitStart[2] = {0, 0};
bool orbitRotary = false;

bool inViewport(int16_t x, int16_t y) { return x >= 0 && x < screen.viewWidth && y >= 30 && y < screen.viewHeight + 30; }

// Whether the panel window or its strip lies under the client point.
bool overPanel(int16_t x, int16_t y) { return x >= screen.viewWidth && x < screen.screenWidth && y >= 0 && y < 250; }

// The anchor that gives `angle` at the press point: the drag vector's low 8
// bits are (cursor - anchor) / 4, so moving the anchor by 1024 changes
// nothing but keeps it off 0, which means "no drag".
int16_t anchorFor(int16_t press, int32_t angle, bool avoidZero) {
  int16_t anchor = (int16_t)(press - 4 * angle);
  if (avoidZero && anchor == 0) anchor = (int16_t)(anchor + 1024);
  return anchor;
}

}  // namespace

bool orbitOwnsRotary() { return orbitRotary && buttonOption(buttonRotary) == rotaryCustom; }

void rotaryChosen() { orbitRotary = false; }

void orbitPress(int16_t x, int16_t y) {
  if (!inViewport(x, y) || buttonOption(buttonLongPipe) == pipeEditing) return;
  if (buttonOption(buttonRotary) == rotaryCustom && !orbitOwnsRotary()) return;  // the user's own "cust"
  orbitWaiting = true;
  orbitStart[0] = x;
  orbitStart[1] = y;
}

void orbitMove(int16_t x, int16_t y) {
  if (!orbitWaiting || (x == orbitStart[0] && y == orbitStart[1])) return;
  orbitWaiting = false;
  if (buttonOption(buttonRotary) != rotaryCustom) {
    button(buttonRotary).currentOption = rotaryCustom;
    orbitRotary = true;
    drawPanel();  // the option label shows "cust" at once
  }
  editing.windowDrags.rotateDragAnchor[0] = anchorFor(orbitStart[0], viewTransform.angleX, true);
  editing.windowDrags.rotateDragAnchor[1] = anchorFor(orbitStart[1], viewTransform.angleY, false);
}

void orbitRelease() { orbitWaiting = false; }

void wheelAt(int16_t x, int16_t y, int notches) {
  if (inViewport(x, y)) {
    const uint16_t id = notches > 0 ? buttonZoomIn : buttonZoomOut;
    for (int n = notches > 0 ? notches : -notches; n > 0; --n) {
      activateButton(id);
      runButtonAction();
    }
  } else if (overPanel(x, y)) {
    scrollPanel(-rowsPerNotch * notches);
  }
}

void resetView() {
  viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
  viewTransform.zoom = startZoom();
  // With `rotary` on "cust" the frame takes the angles from the drag vector.
  editing.windowDrags.rotateDragVector[0] = editing.windowDrags.rotateDragVector[1] = 0;
  editing.windowDrags.rotateDragAnchor[0] = 0;
  orbitWaiting = false;
}

void resetNavigation() {
  orbitWaiting = false;
  orbitRotary = false;
}
