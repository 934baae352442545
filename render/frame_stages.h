// Mode-specific stages of the frame, each provided by the mode's own code.
// Each takes the mesh (and the settings) it draws from as arguments.
#pragma once

#include "render/frame_jobs.h"

// Mode 0: takes the mode's per-vertex arrays ("Memory fail." and a frame
// without the shadow when they cannot be had) and projects every corner of
// MESH for the ground shadow of the point light; the two band workers then
// draw the ground and the shadow in their bands. When the raster stage
// clears its rows (RASTER_CLEARS), the ground is kept as a picture that the
// bands copy (drawn here, into the picture and depth buffers, when the
// viewport or the texture has changed). Frames of other modes release the
// arrays and the ground's picture.
void drawSpotLightScene(const MeshStore& mesh, bool rasterClears);
void releaseSpotLightScene();
// Mode 20: the layer counts and the peel buffer with its lists
// (prepareDepthPeeling), the peeling workers that draw the picture
// (drawDepthPeeling; nothing without a buffer); finishDepthPeeling ends the
// frame's use of the buffer, whose memory is kept for the next mode-20 frame
// until releaseDepthPeeling.
void prepareDepthPeeling(const FrameInput& input);
void drawDepthPeeling(const FrameInput& input);
void finishDepthPeeling();
void releaseDepthPeeling();
// Modes 17, 18, 19 and 22: the depth of every face before shading.
void drawDepthPrePass(const FrameInput& input);
// Normals, control net, collided edges, chunk markers, target area.
void drawOverlays(const FrameInput& input);
