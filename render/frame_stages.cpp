// Stages whose modes and overlays are not part of this build yet draw
// nothing; each moves to its own file with its mode.
#include "render/frame_stages.h"

void prepareDepthPeeling() {}
void finishDepthPeeling() {}
void drawDepthPrePass(int) {}
