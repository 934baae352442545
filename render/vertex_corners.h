// The raster workers' vertex corners: a vertex is a corner of about six
// faces, so each worker of the two-band and the quadrant modes converts every
// vertex's view position once per frame (pixel point, depth word, finite or
// not) into a run of its own, and its faces read their corners from there.
// The block holding the runs is taken on the frame's thread before the
// workers start and kept across frames while the mesh's vertices and the
// workers fit in it. When it cannot be had the workers convert the corners
// face by face: the same values, so the same picture.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"
#include "render/raster_common.h"

struct VertexCorner {
  ScreenPoint point;
  int16_t depth;
  int16_t finite;  // 1 or 0
};

inline VertexCorner vertexCornerOf(const Vec3& p) {
  return VertexCorner{packScreenPoint(p.x, p.y), depthWord(p.z), (int16_t)(finitePosition(p) ? 1 : 0)};
}

// A run for each of `workers` workers (2 or 4) over the mesh's vertices.
void takeVertexCorners(const MeshStore& mesh, int workers);
void releaseVertexCorners();
// Worker i's run, converted from the view positions as they are now;
// nullptr when the block was not had for this mesh and worker.
const VertexCorner* workerVertexCorners(const MeshStore& mesh, int workerIndex);
