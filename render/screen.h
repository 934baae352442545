// Screen metrics, the per-pixel buffers and the fixed images, set up once at
// start-up. Owned by the renderer; the shell sets them up and reads them.
#pragma once

#include "core/fill_words.h"

#include <cstddef>
#include <cstdint>

extern uint16_t screenWidth;
extern uint16_t screenHeight;
extern uint16_t viewWidth;
extern uint16_t viewHeight;
extern int32_t viewCenter[4];  // (W / 2, H / 2, 0, 0)
extern int16_t dragClampMin[2];
extern int16_t dragClampMax[2];
extern float targetCornerA[2];
extern float targetCornerB[2];

extern uint32_t* frameBuffer;      // W x H pixels 0x00RRGGBB
extern uint32_t* depthBuffer;      // W x H x 4 cells
extern uint32_t* auxDepthBuffer;   // W x H cells
extern uint8_t* shadowMask;        // W x H bytes (the buffer holds W x H x 4)
extern uint8_t* layerCountBuffer;  // W x H bytes
extern int32_t* pickBuffer;        // W x H element ids, -1 = none
extern uint8_t* areaHandleMask;    // W x H / 4 + 200 bytes
extern uint8_t* pipeCurvePoints;   // 0x60000 bytes
extern uint8_t* furMap;            // 0x241999 bytes

constexpr uint32_t farDepthFixed = 0x13880000;
constexpr uint32_t farDepthFloatBits = 0x476A601A;  // 60000.1f

alignas(16) extern uint32_t texture[512 * 512];
alignas(16) extern uint32_t shadeMap[512 * 512];
alignas(16) extern uint32_t envMap[512 * 512];
alignas(16) extern uint8_t bumpMap[512 * 512];

// The zoom the view starts with: half the viewport height, in pixels per
// model unit.
inline float startZoom() { return (float)(viewHeight / 2); }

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
