// The frame: a fixed sequence of stages run from the calling thread — clear
// or fade the picture, clear the depth buffer for the mode's depth format,
// build the rotation, transform on two workers, the mode's preparation,
// rasterize on two or four workers (or here), then the overlays.
#include "render/frame_driver.h"

#include "mesh/mesh_store.h"
#include "render/frame_stages.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/raster_dispatch.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "render/screen.h"
#include "core/worker_fanout.h"

namespace {

bool usesFixedDepth(int mode) { return mode <= 8 || mode == 11 || mode == 12; }

void clearPicture(int mode) {
  const size_t pixels = (size_t)viewWidth * viewHeight;
  if (!frameSettings.motionBlur)
    fillWords(frameBuffer, pixels, mode >= 21 ? 0xFFFFFFFFu : 0u);
  else
    motionBlur();
}

void clearDepth(int mode) {
  const size_t pixels = (size_t)viewWidth * viewHeight;
  if (usesFixedDepth(mode))
    fillWords(depthBuffer, pixels, farDepthFixed);
  else
    fillWords(depthBuffer, mode == 19 ? pixels * 4 : pixels, farDepthFloatBits);
  if (mode == 15) fillWords(auxDepthBuffer, pixels, farDepthFloatBits);
}

// Moves the dragged element's view positions by the drag offset, for display
// only; the mesh itself changes when the drag is committed.
void applyDragDisplay() {
  const DragDisplay& drag = frameSettings.drag;
  const float dx = (float)(drag.current[0] - drag.start[0]);
  const float dy = (float)(drag.current[1] - drag.start[1]);
  auto shift = [&](int32_t v) {
    if (v < 0 || v >= vertexCount) return;
    viewVertexPositions[v].x += dx;
    viewVertexPositions[v].y += dy;
  };
  if (drag.vertex >= 1) shift(drag.vertex - 1);
  if (drag.face >= 0 && drag.face < faceCount) {
    shift(faceVertices[drag.face].a);
    shift(faceVertices[drag.face].b);
    shift(faceVertices[drag.face].c);
  }
  if (drag.edge >= 1 && drag.edge <= edgeCount) {
    shift(edgeList[drag.edge - 1].lower);
    shift(edgeList[drag.edge - 1].higher);
  }
}

// View positions become pixel coordinates: the viewport centre, and for the
// merged mesh its own offset from the placement markers.
void applyScreenOffset() {
  const float cx = (float)viewCenter[0], cy = (float)viewCenter[1];
  const int32_t own = vertexCount - mergedVertexCount;
  for (int32_t i = 0; i < own; ++i) {
    viewVertexPositions[i].x += cx;
    viewVertexPositions[i].y += cy;
  }
  if (mergedVertexCount == 0) return;
  const MergedPlacement& placement = frameSettings.placement;
  const float mx = (float)(viewCenter[0] + 2 * (placement.offsetXY[0] - 200));
  const float my = (float)(viewCenter[1] + 2 * (placement.offsetXY[1] - 200));
  const float md = (float)(2 * (placement.offsetZ - 200));
  for (int32_t i = own; i < vertexCount; ++i) {
    viewVertexPositions[i].x += mx;
    viewVertexPositions[i].y += my;
    viewVertexPositions[i].z += md;
  }
}

}  // namespace

RenderSettings frameSettings;

void renderFrame(const RenderSettings& settings) {
  frameSettings = settings;
  const int mode = settings.mode;
  clearPicture(mode);
  clearDepth(mode);
  buildRotationMatrix(angleX, angleY, angleZ, rotationMatrix);
  runPairOnWorkers(transformPositions, transformNormals);
  if (mode == 0)
    drawSpotLightScene();
  else
    releaseSpotLightScene();
  if (settings.drag.vertex != -1 || settings.drag.face != -1 || settings.drag.edge != -1) applyDragDisplay();
  applyScreenOffset();
  if (mode == 20) prepareDepthPeeling();
  if (mode == 17 || mode == 18 || mode == 19 || mode == 22) drawDepthPrePass(mode);
  if (mode == 22) buildRayShadowTree();  // read by the four shading workers
  if (mode == 20) {
    // Peeling draws the picture itself.
  } else if (mode >= 9 && mode <= 14) {
    rasterizeRegion(1);
  } else if (mode <= 8) {
    runOnWorkers(rasterizeRegion, 2);
  } else {
    runOnWorkers(rasterizeRegion, 4);
  }
  if (mode == 20) finishDepthPeeling();
  if (mode == 22) finishRayShadowTree();
  drawOverlays();
}
