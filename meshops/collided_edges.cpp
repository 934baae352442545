// Collided-edge detection. Four workers take the edges i q .. (i + 1) q - 1
// (q = edgeCount / 4, the last worker up to the end); each edge's segment is
// searched against the face tree (meshops/face_tree.h), which gives the same
// answer as testing every face that does not use the edge's ends. Bits are
// set with an atomic OR, because neighbouring ranges can share a byte. The
// moved-position buffer of the smoothing is allocated (all ones) and left
// untouched, as the two searches share their set-up. The marked edges are
// then searched once more with the faces that have a corner at the position
// of one of their ends left out: an edge that hits nothing then is at an
// unwelded seam (it only meets faces where a vertex of theirs sits on its
// end without being shared).
#include "meshops/collided_edges.h"

#include <atomic>
#include <bit>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/face_tree.h"
#include "platform/platform.h"
#include "core/fill_words.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

static size_t collidedEdgeFlagsBytes = 0;

namespace {

int32_t seamEdges[4];

inline bool marked(int32_t e) { return (analysis.collidedEdgeFlags[e >> 3] >> (e & 7)) & 1; }

// A marked edge is at a seam when it hits nothing once the faces with a
// corner at one of its ends' positions are left out.
void countSeamRange(int worker) {
  const int32_t quarter = meshStore.edgeCount / 4;
  const int32_t first = worker * quarter;
  const int32_t last = worker == 3 ? meshStore.edgeCount : first + quarter;
  int32_t seams = 0;
  for (int32_t e = first; e < last; ++e) {
    EdgeSegment segment;
    if (!marked(e) || !makeEdgeSegment(e, &segment)) continue;
    seams += !segmentHitsAnyFaceOffSeams(segment);
  }
  seamEdges[worker] = seams;
}

void detectRange(int worker) {
  const int32_t quarter = meshStore.edgeCount / 4;
  const int32_t first = worker * quarter;
  const int32_t last = worker == 3 ? meshStore.edgeCount : first + quarter;
  ProgressCounter counter(1024);
  for (int32_t e = first; e < last; ++e) {
    if (counter.tick()) return;
    EdgeSegment segment;
    if (!makeEdgeSegment(e, &segment)) continue;
    if (!segmentHitsAnyFace(segment)) continue;
    std::atomic_ref<uint8_t> byte(analysis.collidedEdgeFlags[e >> 3]);
    byte.fetch_or((uint8_t)(1u << (e & 7)), std::memory_order_relaxed);
  }
}

}  // namespace

bool createCollidedEdgeFlags() {
  releaseCollidedEdgeFlags();
  analysis.collidedEdgeCount = 0;
  const size_t bytes = (size_t)(meshStore.edgeCount > 0 ? meshStore.edgeCount : 0) / 8 + 32;
  analysis.collidedEdgeFlags = static_cast<uint8_t*>(allocateMeshArray(bytes));
  if (analysis.collidedEdgeFlags == nullptr) return false;
  collidedEdgeFlagsBytes = bytes;
  return true;
}

void releaseCollidedEdgeFlags() {
  if (analysis.collidedEdgeFlags != nullptr) pageFree(analysis.collidedEdgeFlags, collidedEdgeFlagsBytes);
  analysis.collidedEdgeFlags = nullptr;
  collidedEdgeFlagsBytes = 0;
  analysis.collidedSeamEdgeCount = 0;
}

void detectCollidedEdges() {
  announceProgress("Collided edges detecting ..");
  analysis.collidedEdgeCount = 0;
  analysis.collidedSeamEdgeCount = 0;
  if (analysis.collidedEdgeFlags == nullptr) {
    clearProgress();
    return;
  }
  const size_t movedBytes = ((size_t)(meshStore.vertexCount > 0 ? meshStore.vertexCount : 0) + 80) * 12;
  void* moved = allocateMeshArray(movedBytes);
  if (moved == nullptr || !buildFaceTree()) {
    if (moved != nullptr) pageFree(moved, movedBytes);
    clearProgress();
    return;
  }
  fillWords(moved, movedBytes / 4, 0xFFFFFFFFu);
  progressTotal((uint64_t)(meshStore.edgeCount > 0 ? meshStore.edgeCount : 0));
  runOnWorkers(detectRange, 4);
  int32_t count = 0;
  const int32_t edges = meshStore.edgeCount > 0 ? meshStore.edgeCount : 0;
  for (int32_t i = 0; i < edges / 8; ++i) count += std::popcount(analysis.collidedEdgeFlags[i]);
  for (int32_t e = edges / 8 * 8; e < edges; ++e) count += marked(e);
  analysis.collidedEdgeCount = count;
  if (count > 0) {
    runOnWorkers(countSeamRange, 4);
    analysis.collidedSeamEdgeCount = seamEdges[0] + seamEdges[1] + seamEdges[2] + seamEdges[3];
  }
  releaseFaceTree();
  pageFree(moved, movedBytes);
  clearProgress();
}
