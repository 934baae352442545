// The build of the segment box tree (meshops/segment_box_tree.h): median
// splits of the items' centres, leaves of at most four faces, node boxes and
// lowest face numbers joined from the children, and above 4,096 faces the
// four subtrees under the top two splits built on four workers.
#include "meshops/segment_box_tree.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "core/worker_fanout.h"

namespace {

constexpr int32_t leafSize = 4;
constexpr int32_t parallelBuildFaces = 4096;

// Nodes of a subtree over `m` faces: the layout is fixed by the counts alone,
// so subtrees can be built side by side into their own index ranges. (The two
// halves of a split differ by at most one face, so the counts for m and m + 1
// follow from those for m / 2 and m / 2 + 1.)
void subtreeNodePair(int32_t m, int32_t* nodesM, int32_t* nodesNext) {
  if (m + 1 <= leafSize) {
    *nodesM = *nodesNext = 1;
    return;
  }
  if (m <= leafSize) {  // m + 1 faces split into two leaves
    *nodesM = 1;
    *nodesNext = 3;
    return;
  }
  int32_t k, kNext;
  subtreeNodePair(m / 2, &k, &kNext);
  if (m % 2 == 0) {
    *nodesM = 1 + 2 * k;
    *nodesNext = 1 + k + kNext;
  } else {
    *nodesM = 1 + k + kNext;
    *nodesNext = 1 + 2 * kNext;
  }
}

int32_t subtreeNodes(int32_t faces) {
  int32_t nodes, next;
  subtreeNodePair(faces, &nodes, &next);
  return nodes;
}

struct Builder {
  const SegmentBoxBuild* build;
  SegmentBoxTree* tree;
};

// The split of items begin .. end - 1 at their median centre along the axis
// of the centres' largest spread; returns the middle and the axis.
int32_t splitItems(const Builder& b, int32_t begin, int32_t end, int* splitAxis) {
  SegmentBoxItem* items = b.build->items;
  float clo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, chi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int32_t i = begin; i < end; ++i) {
    const float* c = items[i].centre;
    for (int k = 0; k < 3; ++k) {
      clo[k] = std::min(clo[k], c[k]);
      chi[k] = std::max(chi[k], c[k]);
    }
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
  const int32_t middle = begin + (end - begin) / 2;
  std::nth_element(items + begin, items + middle, items + end,
                   [axis](const SegmentBoxItem& x, const SegmentBoxItem& y) {
                     return x.centre[axis] < y.centre[axis] || (x.centre[axis] == y.centre[axis] && x.face < y.face);
                   });
  *splitAxis = axis;
  return middle;
}

// An inner node's box and lowest face number from its two children.
void joinChildren(const Builder& b, int32_t index, int32_t left, int32_t right, int axis) {
  SegmentBoxNode* nodes = b.tree->nodes;
  SegmentBoxNode& inner = nodes[index];
  const SegmentBoxNode &l = nodes[left], &r = nodes[right];
  _mm_store_ps(inner.lo, _mm_min_ps(_mm_load_ps(l.lo), _mm_load_ps(r.lo)));
  _mm_store_ps(inner.hi, _mm_max_ps(_mm_load_ps(l.hi), _mm_load_ps(r.hi)));
  inner.minFace = std::min(l.minFace, r.minFace);
  inner.count = 0;
  inner.first = 0;
  inner.axis = (int16_t)axis;
  inner.right = right;
}

void makeLeaf(const Builder& b, int32_t begin, int32_t end, int32_t index) {
  __m128 lo = _mm_set1_ps(FLT_MAX), hi = _mm_set1_ps(-FLT_MAX);
  int32_t minFace = INT32_MAX;
  for (int32_t i = begin; i < end; ++i) {
    const int32_t f = b.build->items[i].face;
    b.tree->leafFaces[i] = f;
    lo = _mm_min_ps(lo, b.build->boxes[(size_t)f * 2]);
    hi = _mm_max_ps(hi, b.build->boxes[(size_t)f * 2 + 1]);
    minFace = std::min(minFace, f);
  }
  SegmentBoxNode& node = b.tree->nodes[index];
  _mm_store_ps(node.lo, lo);
  _mm_store_ps(node.hi, hi);
  node.lo[3] = -FLT_MAX;
  node.hi[3] = FLT_MAX;
  node.minFace = minFace;
  node.first = begin;
  node.count = (int16_t)(end - begin);
  node.axis = 0;
  node.right = 0;
}

// Builds the subtree over items begin .. end - 1 in pre-order from node
// `index` on; only the centres' spread is gathered on the way down.
void buildNode(const Builder& b, int32_t begin, int32_t end, int32_t index) {
  if (end - begin <= leafSize) {
    makeLeaf(b, begin, end, index);
    return;
  }
  int axis;
  const int32_t middle = splitItems(b, begin, end, &axis);
  const int32_t right = index + 1 + subtreeNodes(middle - begin);
  buildNode(b, begin, middle, index + 1);
  buildNode(b, middle, end, right);
  joinChildren(b, index, index + 1, right, axis);
}

// The top two levels are split on the calling thread; the four subtrees
// under them are built on four workers, each into its own node range.
struct SubtreeJob {
  int32_t begin, end, index;
};
Builder jobBuilder;
SubtreeJob subtreeJobs[4];

void buildSubtreeJob(int worker) {
  const SubtreeJob& job = subtreeJobs[worker];
  buildNode(jobBuilder, job.begin, job.end, job.index);
}

void buildOnFourWorkers(const Builder& b, int32_t faces) {
  int topAxis, halfAxis[2];
  const int32_t middle = splitItems(b, 0, faces, &topAxis);
  const int32_t halves[2][2] = {{0, middle}, {middle, faces}};
  const int32_t halfIndex[2] = {1, 1 + subtreeNodes(middle)};
  for (int h = 0; h < 2; ++h) {
    const int32_t begin = halves[h][0], end = halves[h][1];
    const int32_t quarter = splitItems(b, begin, end, &halfAxis[h]);
    const int32_t index = halfIndex[h];
    subtreeJobs[2 * h] = {begin, quarter, index + 1};
    subtreeJobs[2 * h + 1] = {quarter, end, index + 1 + subtreeNodes(quarter - begin)};
  }
  jobBuilder = b;
  runOnWorkers(buildSubtreeJob, 4);
  for (int h = 0; h < 2; ++h)
    joinChildren(b, halfIndex[h], subtreeJobs[2 * h].index, subtreeJobs[2 * h + 1].index, halfAxis[h]);
  joinChildren(b, 0, halfIndex[0], halfIndex[1], topAxis);
}

}  // namespace

bool startSegmentBoxBuild(int32_t faces, SegmentBoxBuild* build) {
  *build = SegmentBoxBuild{};
  const size_t count = faces > 0 ? (size_t)faces : 0;
  const size_t boxesBytes = count * 2 * sizeof(__m128) + 64, itemsBytes = count * sizeof(SegmentBoxItem) + 16;
  build->boxes = static_cast<__m128*>(pageAlloc(boxesBytes));
  build->boxesBytes = build->boxes ? boxesBytes : 0;
  build->items = build->boxes ? static_cast<SegmentBoxItem*>(pageAlloc(itemsBytes)) : nullptr;
  build->itemsBytes = build->items ? itemsBytes : 0;
  if (build->items == nullptr) {
    releaseSegmentBoxBuild(build);
    return false;
  }
  return true;
}

void releaseSegmentBoxBuild(SegmentBoxBuild* build) {
  if (build->boxes) pageFree(build->boxes, build->boxesBytes);
  if (build->items) pageFree(build->items, build->itemsBytes);
  *build = SegmentBoxBuild{};
}

bool finishSegmentBoxBuild(SegmentBoxBuild* build, bool fourWorkers, SegmentBoxTree* tree) {
  releaseSegmentBoxTree(tree);
  const int32_t faces = build->itemCount;
  const size_t leafBytes = (size_t)faces * 4 + 16, nodesBytes = ((size_t)faces + 1) * sizeof(SegmentBoxNode) + 16;
  tree->leafFaces = static_cast<int32_t*>(pageAlloc(leafBytes));
  tree->leafFacesBytes = tree->leafFaces ? leafBytes : 0;
  tree->nodes = tree->leafFaces ? static_cast<SegmentBoxNode*>(pageAlloc(nodesBytes)) : nullptr;
  tree->nodesBytes = tree->nodes ? nodesBytes : 0;
  if (tree->nodes == nullptr) {
    releaseSegmentBoxBuild(build);
    releaseSegmentBoxTree(tree);
    return false;
  }
  tree->faceCount = faces;
  if (faces > 0) {
    const Builder b{build, tree};
    tree->nodeCount = subtreeNodes(faces);
    if (fourWorkers && faces >= parallelBuildFaces)
      buildOnFourWorkers(b, faces);
    else
      buildNode(b, 0, faces, 0);
  }
  releaseSegmentBoxBuild(build);
  return true;
}

void releaseSegmentBoxTree(SegmentBoxTree* tree) {
  if (tree->nodes) pageFree(tree->nodes, tree->nodesBytes);
  if (tree->leafFaces) pageFree(tree->leafFaces, tree->leafFacesBytes);
  *tree = SegmentBoxTree{};
}

SegmentInterval makeSegmentInterval(__m128 origin, __m128 direction, float sLo, float sHi, float margin) {
  SegmentInterval s;
  alignas(16) float d[4];
  _mm_store_ps(d, direction);
  alignas(16) float inverse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  alignas(16) int32_t flat[4] = {0, 0, 0, 0};
  s.flatMask = 0;
  for (int k = 0; k < 3; ++k) {
    const float r = 1.0f / d[k];
    if (std::isfinite(r)) {
      inverse[k] = r;
    } else {
      flat[k] = -1;
      s.flatMask |= 1 << k;
    }
    s.negative[k] = d[k] < 0.0f;
  }
  s.origin = origin;
  s.inverse = _mm_load_ps(inverse);
  s.flatLanes = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(flat)));
  s.margin = _mm_setr_ps(margin, margin, margin, 0.0f);
  s.sLo = sLo;
  s.sHi = sHi;
  return s;
}
