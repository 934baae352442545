// One complete picture of the mesh in frameBuffer.
#pragma once

#include "mesh/mesh_store.h"
#include "render/render_settings.h"

// Wall-clock seconds of the frame's stages, added up over the frames drawn
// with it: the two clears (or the fade; the two-band modes 0-8 and 10 and
// the quadrant modes 15, 16 and 21 clear in their raster stage, so their
// clear time is the raster's), the rotation and transform with the screen
// offset, the mode's preparation (mode 0's scene, mode 20's counts and
// lists, the depth pre-passes, mode 22's box tree), the raster stage and the
// overlays.
enum FrameStage { stageClears, stageTransform, stagePrePass, stageRaster, stageOverlays, frameStageCount };
struct FrameStageTimes {
  double seconds[frameStageCount] = {};
};

// Draws MESH with SETTINGS into the screen's frameBuffer (its view arrays
// receive the frame's view positions and normals); with `times`, also adds
// each stage's time to it (without, no clock is read).
void renderFrame(const MeshStore& mesh, const RenderSettings& settings, FrameStageTimes* times = nullptr);
// Fades frameBuffer instead of clearing it (motion blur).
void motionBlur();
