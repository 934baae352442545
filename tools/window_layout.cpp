// The parts of the client area, placed as the frame loop and the panel,
// status and statistics code show them: the viewport under a 30-pixel band,
// and a 430-pixel column on the right.
#include "render/screen.h"
#include "tools/png_image.h"

bool windowLayoutFor(int clientWidth, int clientHeight, WindowLayout* layout) {
  const int desktopHeight = clientHeight - 30;
  // The program opens desktops of at least 480 x 240, rounded down to even.
  if (clientWidth < 480 || (clientWidth & 1) || desktopHeight < 240 || (desktopHeight & 1)) return false;
  setScreenMetrics(clientWidth, desktopHeight);
  const int w = viewWidth, h = viewHeight;
  layout->viewport = {0, 30, w, h};
  layout->modeName = {10, 10, 36 * 8, 16};
  layout->progressLine = {5, 5, 500, 30};
  layout->panel = {w, 0, 400, 250};
  layout->scrollIndicator = {screenWidth - 30, 0, 20, 250};
  layout->statistics = {w, 252, 400, 140};
  layout->placementEditor = {w, screenHeight - 470, 400, 400};
  return true;
}
