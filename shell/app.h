// The application shell: start-up, the frame loop, the window procedure and
// the button actions, and the script that drives batch and test runs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct StartupOptions {
  PlatformOptions platform;
  const char* programName = "taminel";  // for the messages on standard error
  const char* meshFile = nullptr;  // answers the start-up dialog
  const char* scriptFile = nullptr;  // "-" = standard input
  bool progressReports = false;  // progress and result lines on standard error
};

// Runs the whole system; returns the process exit code.
int runApplication(const StartupOptions& options);

// Start-up steps up to the frame loop; false when the system must end
// (exit code in *exitCode).
bool startSystem(const StartupOptions& options, int* exitCode);
// Serves frames until the quit message; returns its exit code.
int frameLoop();
// One iteration of the frame loop's drawing part (render, statistics, show).
void drawFrame();
void shutdownSystem();

// Time renderFrame took in the last frame, in seconds. Written by the frame
// loop and by mode 22's one picture (drawModelAction); read by `perf`.
extern double lastRenderSeconds;

// Script driver: called once per frame loop iteration, before the message
// queue is looked at.
bool scriptOpen(const char* path);
void scriptStep();
bool scriptIsActive();
