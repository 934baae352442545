// The frame: a fixed sequence of stages run from the calling thread — clear
// or fade the picture, clear the depth buffer for the mode's depth format
// (the per-mode table in render_modes.cpp says what each mode needs; the
// two-band modes clear their rows in the raster stage instead),
// build the rotation, transform (on the pinned pair when the mesh is large
// enough to pay for waking it), the mode's preparation,
// rasterize on two or four workers (or here), then the overlays.
#include "render/frame_driver.h"

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/frame_stages.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/bump_slopes.h"
#include "render/clear_view.h"
#include "render/frame_jobs.h"
#include "render/lights.h"
#include "render/raster_dispatch.h"
#include "render/render_modes.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "render/vertex_corners.h"
#include "render/screen.h"

namespace {

// The clears of a frame whose raster stage does not clear its own rows
// (under motion blur, and for modes 17-20 and 22): each of two workers
// clears half of the rows (two cores' stores reach the memory sooner than
// one core's). The line modes and the nodes clear through the caches: their
// lines then test the depth of scattered pixels all over the buffers, and
// every cell that streaming stores have sent on to memory costs one miss per
// pixel (at 1,000 faces that made the frame twice as long). The other modes
// stream, past caches their whole-buffer passes would overflow.
void clearHalf(const FrameInput& input, int workerIndex) {
  const RenderModeTraits& traits = renderModeTraits[input.settings.mode];
  const int32_t rows = screen.viewHeight, middle = rows / 2;
  const ClearStores stores =
      traits.rasterization == Rasterization::lineBands ? ClearStores::cached : ClearStores::streaming;
  clearViewRows(traits, !input.settings.motionBlur, workerIndex == 0 ? 0 : middle, workerIndex == 0 ? middle : rows,
                stores);
}

// Moves the dragged element's view positions by the drag offset, for display
// only; the mesh itself changes when the drag is committed.
void applyDragDisplay(const MeshStore& mesh, const DragDisplay& drag) {
  const float dx = (float)(drag.current[0] - drag.start[0]);
  const float dy = (float)(drag.current[1] - drag.start[1]);
  auto shift = [&](int32_t v) {
    if (v < 0 || v >= mesh.vertexCount) return;
    mesh.viewVertexPositions[v].x += dx;
    mesh.viewVertexPositions[v].y += dy;
  };
  if (drag.vertex >= 1) shift(drag.vertex - 1);
  if (drag.face >= 0 && drag.face < mesh.faceCount) {
    shift(mesh.faceVertices[drag.face].a);
    shift(mesh.faceVertices[drag.face].b);
    shift(mesh.faceVertices[drag.face].c);
  }
  if (drag.edge >= 1 && drag.edge <= mesh.edgeCount) {
    shift(mesh.edgeList[drag.edge - 1].lower);
    shift(mesh.edgeList[drag.edge - 1].higher);
  }
}

// View positions become pixel coordinates: the viewport centre, and for the
// merged mesh its own offset from the placement markers.
void applyScreenOffset(const MeshStore& mesh, const MergedPlacement& placement) {
  const float cx = (float)screen.viewCenter[0], cy = (float)screen.viewCenter[1];
  const int32_t own = mesh.vertexCount - mesh.mergedVertexCount;
  for (int32_t i = 0; i < own; ++i) {
    mesh.viewVertexPositions[i].x += cx;
    mesh.viewVertexPositions[i].y += cy;
  }
  if (mesh.mergedVertexCount == 0) return;
  const float mx = (float)(screen.viewCenter[0] + 2 * (placement.offsetXY[0] - 200));
  const float my = (float)(screen.viewCenter[1] + 2 * (placement.offsetXY[1] - 200));
  const float md = (float)(2 * (placement.offsetZ - 200));
  for (int32_t i = own; i < mesh.vertexCount; ++i) {
    mesh.viewVertexPositions[i].x += mx;
    mesh.viewVertexPositions[i].y += my;
    mesh.viewVertexPositions[i].z += md;
  }
}

// Below this many points to turn (vertices twice, positions and normals, and
// faces once) the work takes less time than waking the pinned pair, so the
// calling thread does both jobs. Each point gets the same arithmetic on
// either thread, so the results are the same bits.
constexpr int64_t pairTransformMinimum = 16384;

void transformMesh(const FrameInput& input) {
  const MeshStore& mesh = input.mesh;
  if (2 * (int64_t)mesh.vertexCount + mesh.faceCount < pairTransformMinimum) {
    transformPositions(input, 0);
    transformNormals(input, 1);
    return;
  }
  runFrameJobPair(transformPositions, transformNormals, input);
}

// Adds the time since the previous lap to a stage, when timing.
class StageClock {
 public:
  explicit StageClock(FrameStageTimes* times) : times_(times), mark_(times ? platformSeconds() : 0.0) {}
  void lap(FrameStage stage) {
    if (!times_) return;
    const double now = platformSeconds();
    times_->seconds[stage] += now - mark_;
    mark_ = now;
  }

 private:
  FrameStageTimes* times_;
  double mark_;
};

}  // namespace

void renderFrame(const MeshStore& mesh, const RenderSettings& settings, FrameStageTimes* times) {
  StageClock clock(times);
  const int mode = settings.mode;
  const RenderModeTraits& traits = renderModeTraits[mode];
  // The two-band modes clear each band's rows on its worker, strip by strip
  // as they are drawn, while the lines are in the cache (the line modes
  // clear their whole band through the caches first); the quadrant modes
  // without a depth pre-pass clear each quadrant on its worker, all four at
  // once. Under motion blur the picture is faded here first and the clears
  // stay here too, as they do for the modes whose pre-pass draws before the
  // raster stage.
  const bool rasterClears = (traits.rasterization == Rasterization::twoBands ||
                             traits.rasterization == Rasterization::lineBands ||
                             (traits.rasterization == Rasterization::fourQuadrants && !traits.depthPrePass)) &&
                            !settings.motionBlur;
  FrameInput input{mesh, settings, rasterClears};
  if (traits.bumpSlopes) input.bumpSlopes = currentBumpSlopes(screen.bumpMap);
  if (traits.rasterization == Rasterization::twoBands || traits.rasterization == Rasterization::lineBands)
    takeVertexCorners(mesh, 2);
  else if (traits.rasterization == Rasterization::fourQuadrants || traits.rasterization == Rasterization::byPeeling)
    takeVertexCorners(mesh, 4);
  else
    releaseVertexCorners();
  if (settings.motionBlur) motionBlur();
  if (!rasterClears) runFrameJob(clearHalf, input, 2);
  clock.lap(stageClears);
  buildRotationMatrix(viewTransform.angleX, viewTransform.angleY, viewTransform.angleZ, viewTransform.rotationMatrix);
  transformMesh(input);
  clock.lap(stageTransform);
  if (traits.spotLightScene)
    drawSpotLightScene(mesh, rasterClears);
  else
    releaseSpotLightScene();
  clock.lap(stagePrePass);
  if (settings.drag.vertex != -1 || settings.drag.face != -1 || settings.drag.edge != -1) applyDragDisplay(mesh, settings.drag);
  applyScreenOffset(mesh, settings.placement);
  clock.lap(stageTransform);
  const bool peeling = traits.rasterization == Rasterization::byPeeling;
  if (peeling)
    prepareDepthPeeling(input);
  else
    releaseDepthPeeling();
  if (traits.depthPrePass) drawDepthPrePass(input);
  if (traits.rayShadowTree)  // read by the four shading workers
    buildRayShadowTree(rayShadowScene(mesh, sceneLights.positions, settings.rayShadowPlainScan));
  clock.lap(stagePrePass);
  switch (traits.rasterization) {
    case Rasterization::byPeeling: drawDepthPeeling(input); break;
    case Rasterization::twoBands:
    case Rasterization::lineBands: runFrameJob(rasterizeRegion, input, 2); break;
    case Rasterization::fourQuadrants: runFrameJob(rasterizeRegion, input, 4); break;
  }
  finishVertexCorners();
  if (peeling) finishDepthPeeling();
  if (traits.rayShadowTree) finishRayShadowTree();
  clock.lap(stageRaster);
  drawOverlays(input);
  clock.lap(stageOverlays);
}
