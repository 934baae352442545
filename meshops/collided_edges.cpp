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

#include "meshops/face_tree.h"
#include "platform/platform.h"
#include "core/fill_words.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

static size_t collidedEdgeFlagsBytes = 0;

namespace {

// What the workers of one detection read: the mesh, its tree and the flags.
struct Detection {
  const MeshStore* mesh;
  MeshAnalysis* analysis;
  FaceTree tree;
  int32_t seamEdges[4];
};
Detection job;

inline bool marked(const MeshAnalysis& analysis, int32_t e) {
  return (analysis.collidedEdgeFlags[e >> 3] >> (e & 7)) & 1;
}

// A marked edge is at a seam when it hits nothing once the faces with a
// corner at one of its ends' positions are left out.
void countSeamRange(int worker) {
  const MeshStore& mesh = *job.mesh;
  const int32_t quarter = mesh.edgeCount / 4;
  const int32_t first = worker * quarter;
  const int32_t last = worker == 3 ? mesh.edgeCount : first + quarter;
  int32_t seams = 0;
  for (int32_t e = first; e < last; ++e) {
    EdgeSegment segment;
    if (!marked(*job.analysis, e) || !makeEdgeSegment(mesh, e, &segment)) continue;
    seams += !segmentHitsAnyFaceOffSeams(job.tree, segment);
  }
  job.seamEdges[worker] = seams;
}

void detectRange(int worker) {
  const MeshStore& mesh = *job.mesh;
  const int32_t quarter = mesh.edgeCount / 4;
  const int32_t first = worker * quarter;
  const int32_t last = worker == 3 ? mesh.edgeCount : first + quarter;
  ProgressCounter counter(1024);
  for (int32_t e = first; e < last; ++e) {
    if (counter.tick()) return;
    EdgeSegment segment;
    if (!makeEdgeSegment(mesh, e, &segment)) continue;
    if (!segmentHitsAnyFace(job.tree, segment)) continue;
    std::atomic_ref<uint8_t> byte(job.analysis->collidedEdgeFlags[e >> 3]);
    byte.fetch_or((uint8_t)(1u << (e & 7)), std::memory_order_relaxed);
  }
}

}  // namespace

bool createCollidedEdgeFlags(const MeshStore& mesh, MeshAnalysis& analysis) {
  releaseCollidedEdgeFlags(analysis);
  analysis.collidedEdgeCount = 0;
  const size_t bytes = (size_t)(mesh.edgeCount > 0 ? mesh.edgeCount : 0) / 8 + 32;
  analysis.collidedEdgeFlags = static_cast<uint8_t*>(allocateMeshArray(bytes));
  if (analysis.collidedEdgeFlags == nullptr) return false;
  collidedEdgeFlagsBytes = bytes;
  return true;
}

void releaseCollidedEdgeFlags(MeshAnalysis& analysis) {
  if (analysis.collidedEdgeFlags != nullptr) pageFree(analysis.collidedEdgeFlags, collidedEdgeFlagsBytes);
  analysis.collidedEdgeFlags = nullptr;
  collidedEdgeFlagsBytes = 0;
  analysis.collidedSeamEdgeCount = 0;
}

void detectCollidedEdges(const MeshStore& mesh, MeshAnalysis& analysis) {
  announceProgress("Collided edges detecting ..");
  analysis.collidedEdgeCount = 0;
  analysis.collidedSeamEdgeCount = 0;
  if (analysis.collidedEdgeFlags == nullptr) {
    clearProgress();
    return;
  }
  const size_t movedBytes = ((size_t)(mesh.vertexCount > 0 ? mesh.vertexCount : 0) + 80) * 12;
  void* moved = allocateMeshArray(movedBytes);
  job.mesh = &mesh;
  job.analysis = &analysis;
  if (moved == nullptr || !buildFaceTree(mesh, &job.tree)) {
    if (moved != nullptr) pageFree(moved, movedBytes);
    clearProgress();
    return;
  }
  fillWords(moved, movedBytes / 4, 0xFFFFFFFFu);
  progressTotal((uint64_t)(mesh.edgeCount > 0 ? mesh.edgeCount : 0));
  runOnWorkers(detectRange, 4);
  int32_t count = 0;
  const int32_t edges = mesh.edgeCount > 0 ? mesh.edgeCount : 0;
  for (int32_t i = 0; i < edges / 8; ++i) count += std::popcount(analysis.collidedEdgeFlags[i]);
  for (int32_t e = edges / 8 * 8; e < edges; ++e) count += marked(analysis, e);
  analysis.collidedEdgeCount = count;
  if (count > 0) {
    runOnWorkers(countSeamRange, 4);
    analysis.collidedSeamEdgeCount = job.seamEdges[0] + job.seamEdges[1] + job.seamEdges[2] + job.seamEdges[3];
  }
  releaseFaceTree(&job.tree);
  pageFree(moved, movedBytes);
  clearProgress();
}
