// Screen metrics, per-pixel buffers and fixed images.
#include "render/screen.h"

#include <emmintrin.h>

#include "platform/platform.h"

// Derives the viewport's size and limits from the desktop size, and takes and gives back the page
// memory that depends on them. setScreenMetrics has to run before allocateScreenBuffers, which
// reads viewWidth and viewHeight. The pixel count of the last allocation is kept apart from the
// metrics, so a release passes the old sizes even after the metrics have changed.
uint16_t screenWidth = 0;
uint16_t screenHeight = 0;
uint16_t viewWidth = 0;
uint16_t viewHeight = 0;
int32_t viewCenter[4] = {0, 0, 0, 0};
int16_t dragClampMin[2] = {6, 6};
int16_t dragClampMax[2] = {0, 0};
float targetCornerA[2] = {7.0f, 7.0f};
float targetCornerB[2] = {0.0f, 0.0f};

uint32_t* frameBuffer = nullptr;
uint32_t* depthBuffer = nullptr;
uint32_t* auxDepthBuffer = nullptr;
uint8_t* shadowMask = nullptr;
uint8_t* layerCountBuffer = nullptr;
int32_t* pickBuffer = nullptr;
uint8_t* areaHandleMask = nullptr;
uint8_t* pipeCurvePoints = nullptr;
uint8_t* furMap = nullptr;

alignas(16) uint32_t texture[512 * 512];
alignas(16) uint32_t shadeMap[512 * 512];
alignas(16) uint32_t envMap[512 * 512];
alignas(16) uint8_t bumpMap[512 * 512];

void fitDesktopToUsableArea(int* desktopWidth, int* desktopHeight, int usableWidth, int usableHeight) {
  constexpr int bandRows = 30, leastWidth = 480, leastHeight = 240;
  // The least size applies only when the desktop has to shrink; a size that already fits stays as
  // it is.
  if (*desktopWidth > usableWidth) *desktopWidth = usableWidth < leastWidth ? leastWidth : usableWidth;
  const int height = usableHeight - bandRows;
  if (*desktopHeight > height) *desktopHeight = height < leastHeight ? leastHeight : height;
}

void setScreenMetrics(int desktopWidth, int desktopHeight) {
  screenWidth = (uint16_t)(desktopWidth & ~1);
  // The multiple of 4 makes a row of 32-bit pixels a whole number of 16-byte groups: 1920 - 430 =
  // 1490 becomes 1488, centre 744. The desktop must be wider than 430, or the unsigned result
  // wraps.
  viewWidth = (uint16_t)((screenWidth - 430) & ~3);
  viewCenter[0] = viewWidth / 2;
  screenHeight = (uint16_t)(desktopHeight & ~1);
  viewHeight = (uint16_t)(screenHeight - 100);
  viewCenter[1] = viewHeight / 2;
  dragClampMax[0] = (int16_t)(viewWidth - 6);
  dragClampMax[1] = (int16_t)(viewHeight - 6);
  targetCornerA[0] = 7.0f;
  targetCornerA[1] = 7.0f;
  targetCornerB[0] = (float)(viewWidth - 7);
  targetCornerB[1] = (float)(viewHeight - 7);
}

namespace {

size_t allocatedPixels = 0;  // the viewport size the buffers were made for

}  // namespace

bool allocateScreenBuffers() {
  releaseScreenBuffers();
  const size_t pixels = (size_t)viewWidth * viewHeight;
  // Recorded before the first allocation, so that after a partial failure the release still has
  // the right sizes.
  allocatedPixels = pixels;
  areaHandleMask = (uint8_t*)pageAlloc(pixels / 4 + 200);
  furMap = (uint8_t*)pageAlloc(0x241999);
  layerCountBuffer = (uint8_t*)pageAlloc(pixels + 16);
  auxDepthBuffer = (uint32_t*)pageAlloc(pixels * 4 + 16);
  // Sixteen bytes a pixel leave room for the four floats of DepthFormat::float4.
  depthBuffer = (uint32_t*)pageAlloc(pixels * 16 + 16);
  pickBuffer = (int32_t*)pageAlloc(pixels * 4 + 16);
  shadowMask = (uint8_t*)pageAlloc(pixels * 4 + 16);
  pipeCurvePoints = (uint8_t*)pageAlloc(0x60000);
  frameBuffer = (uint32_t*)pageAlloc(pixels * 4 + 16);
  // On failure the buffers that were had stay allocated until the next releaseScreenBuffers.
  return areaHandleMask && furMap && layerCountBuffer && auxDepthBuffer && depthBuffer && pickBuffer &&
         shadowMask && pipeCurvePoints && frameBuffer;
}

void releaseScreenBuffers() {
  const size_t pixels = allocatedPixels;
  // Each size here must match its pageAlloc above; change both together.
  pageFree(areaHandleMask, pixels / 4 + 200);
  pageFree(furMap, 0x241999);
  pageFree(layerCountBuffer, pixels + 16);
  pageFree(auxDepthBuffer, pixels * 4 + 16);
  pageFree(depthBuffer, pixels * 16 + 16);
  pageFree(pickBuffer, pixels * 4 + 16);
  pageFree(shadowMask, pixels * 4 + 16);
  pageFree(pipeCurvePoints, 0x60000);
  pageFree(frameBuffer, pixels * 4 + 16);
  // Cleared so that a second release cannot free the same pages again.
  areaHandleMask = furMap = layerCountBuffer = shadowMask = pipeCurvePoints = nullptr;
  auxDepthBuffer = depthBuffer = frameBuffer = nullptr;
  pickBuffer = nullptr;
  allocatedPixels = 0;
}
