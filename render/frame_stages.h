// Mode-specific stages of the frame, each provided by the mode's own code.
#pragma once

// Mode 0: takes the mode's per-vertex arrays ("Memory fail." and a frame
// without the shadow when they cannot be had) and projects every corner for
// the ground shadow of the point light; the two band workers then draw the
// ground and the shadow in their bands. Frames of other modes release the
// arrays.
void drawSpotLightScene();
void releaseSpotLightScene();
// Mode 20: the layer counts, the peel buffer and the peeling workers.
void prepareDepthPeeling();
void finishDepthPeeling();
// Modes 17, 18, 19 and 22: the depth of every face before shading.
void drawDepthPrePass(int mode);
// Normals, control net, collided edges, chunk markers, target area.
void drawOverlays();
