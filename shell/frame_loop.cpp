// The frame loop: render, show, pause, serve at most one message, repeat.
// There is no frame timer; frames follow each other as fast as rendering
// allows, with a 3 ms pause unless `speed` is "full" or an editing tool is on.
#include "render/frame_driver.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/button_hover.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "shell/help_overlay.h"
#include "shell/long_pipe.h"
#include "shell/mesh_file_actions.h"
#include "shell/panel.h"
#include "shell/result_line.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "shell/statistics.h"
#include "shell/window_procedure.h"

double lastRenderSeconds = 0.0;

namespace {

void rotationStep() {
  int step = buttonOption(buttonRunStop);  // 0 "stop", 1 "run"
  const bool pipeEditing = buttonOption(buttonLongPipe) == pipeEditor;
  if (!pipeEditing) {
    if (buttonOption(buttonEditMesh) != editOff) step = 0;
    switch (buttonOption(buttonRotary)) {
      case 0: viewTransform.angleY = (viewTransform.angleY + step) & 255; return;
      case 1: viewTransform.angleX = (viewTransform.angleX + step) & 255; return;
      case 2: viewTransform.angleZ = (viewTransform.angleZ + step) & 255; return;
      default: break;
    }
  }
  viewTransform.angleY = editing.windowDrags.rotateDragVector[1] & 255;
  viewTransform.angleX = editing.windowDrags.rotateDragVector[0] & 255;
}

}  // namespace

void drawFrame() {
  if (buttonOption(buttonLongPipe) == pipeEditor) {
    pipeEditFrame();
  } else {
    if (renderMode() != 22) {
      const double start = platformSeconds();
      renderFrame(meshStore, currentRenderSettings());
      lastRenderSeconds = platformSeconds() - start;
    }
    drawStatistics();
    // The element tool's handles. The pipe editor has drawn its own, which
    // the mesh's (from positions of a frame not drawn) would replace.
    if (buttonOption(buttonEditMesh) != editOff) {
      clearPickBuffer();
      drawEditHandles();
    }
  }
  rotationStep();
  platformShowImage(screen.frameBuffer, screen.viewWidth, 0, 30, screen.viewWidth, screen.viewHeight);
  showHelpOverlay();
  showPanelWindow();
  platformShowImage(scrollStrip, 20, screen.screenWidth - 30, 0, 20, 250);
  // A button the cursor rests on has its description where the name and the
  // result line go.
  if (!showHoveredDescription(platformSeconds())) {
    platformDrawText(10, 10, renderModeNames + 36 * renderMode(), 36);
    drawResultLine(10 + 37 * 8, screen.viewWidth - (10 + 37 * 8));
  }
  platformPresent();
}

int frameLoop() {
  for (;;) {
    drawFrame();
    if (buttonOption(buttonEditMesh) == editOff && buttonOption(buttonSpeed) != speedFull) platformSleep(3);
    if (scriptIsActive()) scriptStep();
    PlatformMessage message;
    if (!platformPeekMessage(&message)) continue;
    if (message.kind == messageQuit) return (int)message.first;
    windowProcedure(message.kind, message.first, message.second);
  }
}

int runApplication(const StartupOptions& options) {
  int exitCode = 0;
  if (startSystem(options, &exitCode)) exitCode = frameLoop();
  shutdownSystem();
  return exitCode;
}
