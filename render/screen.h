// Screen metrics, the per-pixel buffers and the fixed images, set up once at
// start-up. Owned by the renderer; the shell sets them up and reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fill_words.h"

constexpr uint32_t farDepthFixed = 0x13880000;
constexpr uint32_t farDepthFloatBits = 0x476A601A;  // 60000.1f

struct Screen {
  // Metrics, from the desktop size (setScreenMetrics).
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
  uint16_t viewWidth = 0;   // W
  uint16_t viewHeight = 0;  // H
  int32_t viewCenter[4] = {0, 0, 0, 0};  // (W / 2, H / 2, 0, 0)
  int16_t dragClampMin[2] = {6, 6};
  int16_t dragClampMax[2] = {0, 0};
  // The target area's corners in viewport pixels (moved by the shell's
  // corner drag).
  float targetCornerA[2] = {7.0f, 7.0f};
  float targetCornerB[2] = {0.0f, 0.0f};

  // Per-pixel buffers of the viewport (allocateScreenBuffers).
  uint32_t* frameBuffer = nullptr;      // W x H pixels 0x00RRGGBB
  uint32_t* depthBuffer = nullptr;      // W x H x 4 cells
  uint32_t* auxDepthBuffer = nullptr;   // W x H cells
  uint8_t* shadowMask = nullptr;        // W x H bytes (the buffer holds W x H x 4)
  uint8_t* layerCountBuffer = nullptr;  // W x H bytes
  int32_t* pickBuffer = nullptr;        // W x H element ids, -1 = none
  uint8_t* areaHandleMask = nullptr;    // W x H / 4 + 200 bytes
  uint8_t* pipeCurvePoints = nullptr;   // 0x60000 bytes
  uint8_t* furMap = nullptr;            // 0x241999 bytes

  // Fixed images, 512 x 512.
  alignas(16) uint32_t texture[512 * 512];
  alignas(16) uint32_t shadeMap[512 * 512];
  alignas(16) uint32_t envMap[512 * 512];
  alignas(16) uint8_t bumpMap[512 * 512];
};

// The one screen. Set up by the shell at start-up (metrics and buffers);
// drawn into by the renderer every frame; the fixed images are made by the
// renderer's generators and the RAW texture loader.
extern Screen screen;

// The zoom the view starts with: half the viewport height, in pixels per
// model unit.
inline float startZoom() { return (float)(screen.viewHeight / 2); }

// The window must fit the usable part of the display it opens on. Its
// client area is the desktop size plus the 30-row band above the viewport,
// so the height becomes at most (usable height - 30) and the width at most
// the usable width (never below 480 x 240). Sizes given on the command line
// are not fitted.
void fitDesktopToUsableArea(int* desktopWidth, int* desktopHeight, int usableWidth, int usableHeight);

// Sets screenWidth .. viewCenter, the drag clamps and the target corners
// from the desktop size.
void setScreenMetrics(int desktopWidth, int desktopHeight);
// Allocates the per-pixel buffers for the current metrics. False on failure.
bool allocateScreenBuffers();
// Releases them (allocateScreenBuffers does so first when they exist).
void releaseScreenBuffers();
