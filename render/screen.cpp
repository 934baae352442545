// Screen metrics, per-pixel buffers and fixed images.
#include "render/screen.h"

#include <emmintrin.h>

#include "platform/platform.h"

Screen screen;

void fitDesktopToUsableArea(int* desktopWidth, int* desktopHeight, int usableWidth, int usableHeight) {
  constexpr int bandRows = 30, leastWidth = 480, leastHeight = 240;
  if (*desktopWidth > usableWidth) *desktopWidth = usableWidth < leastWidth ? leastWidth : usableWidth;
  const int height = usableHeight - bandRows;
  if (*desktopHeight > height) *desktopHeight = height < leastHeight ? leastHeight : height;
}

void setScreenMetrics(int desktopWidth, int desktopHeight) {
  screen.screenWidth = (uint16_t)(desktopWidth & ~1);
  screen.viewWidth = (uint16_t)((screen.screenWidth - 430) & ~3);
  screen.viewCenter[0] = screen.viewWidth / 2;
  screen.screenHeight = (uint16_t)(desktopHeight & ~1);
  screen.viewHeight = (uint16_t)(screen.screenHeight - 100);
  screen.viewCenter[1] = screen.viewHeight / 2;
  screen.dragClampMax[0] = (int16_t)(screen.viewWidth - 6);
  screen.dragClampMax[1] = (int16_t)(screen.viewHeight - 6);
  screen.targetCornerA[0] = 7.0f;
  screen.targetCornerA[1] = 7.0f;
  screen.targetCornerB[0] = (float)(screen.viewWidth - 7);
  screen.targetCornerB[1] = (float)(screen.viewHeight - 7);
}

namespace {

size_t allocatedPixels = 0;  // the viewport size the buffers were made for

}  // namespace

bool allocateScreenBuffers() {
  releaseScreenBuffers();
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  allocatedPixels = pixels;
  screen.areaHandleMask = (uint8_t*)pageAlloc(pixels / 4 + 200);
  screen.furMap = (uint8_t*)pageAlloc(0x241999);
  screen.layerCountBuffer = (uint8_t*)pageAlloc(pixels + 16);
  screen.auxDepthBuffer = (uint32_t*)pageAlloc(pixels * 4 + 16);
  screen.depthBuffer = (uint32_t*)pageAlloc(pixels * 16 + 16);
  screen.pickBuffer = (int32_t*)pageAlloc(pixels * 4 + 16);
  screen.shadowMask = (uint8_t*)pageAlloc(pixels * 4 + 16);
  screen.pipeCurvePoints = (uint8_t*)pageAlloc(0x60000);
  screen.frameBuffer = (uint32_t*)pageAlloc(pixels * 4 + 16);
  return screen.areaHandleMask && screen.furMap && screen.layerCountBuffer && screen.auxDepthBuffer && screen.depthBuffer && screen.pickBuffer &&
         screen.shadowMask && screen.pipeCurvePoints && screen.frameBuffer;
}

void releaseScreenBuffers() {
  const size_t pixels = allocatedPixels;
  pageFree(screen.areaHandleMask, pixels / 4 + 200);
  pageFree(screen.furMap, 0x241999);
  pageFree(screen.layerCountBuffer, pixels + 16);
  pageFree(screen.auxDepthBuffer, pixels * 4 + 16);
  pageFree(screen.depthBuffer, pixels * 16 + 16);
  pageFree(screen.pickBuffer, pixels * 4 + 16);
  pageFree(screen.shadowMask, pixels * 4 + 16);
  pageFree(screen.pipeCurvePoints, 0x60000);
  pageFree(screen.frameBuffer, pixels * 4 + 16);
  screen.areaHandleMask = screen.furMap = screen.layerCountBuffer = screen.shadowMask = screen.pipeCurvePoints = nullptr;
  screen.auxDepthBuffer = screen.depthBuffer = screen.frameBuffer = nullptr;
  screen.pickBuffer = nullptr;
  allocatedPixels = 0;
}
