// One-time set-up that belongs to the renderer and the object tables.
#pragma once

// Tables converted once per run before the first mesh (Bezier patch
// indices, the first pipe ring).
void prepareOneTimeTables();
// Light sources, the shade and environment maps, bump map, texture and fur
// map, in their start-up order; the bump map from `bumpSource` (as
// buildBumpMap).
void prepareLightsAndImages(int bumpSource);
