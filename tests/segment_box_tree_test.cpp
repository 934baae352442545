// The shared segment box tree: the four-worker build lays out the same tree
// as the one-thread build, and the walk reaches every face whose box the
// segment interval meets (compared with a reference version that tests every
// box), for segments along the axes lying on box faces, nearly flat ones, a
// margin, and the search for the lowest face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "meshops/segment_box_tree.h"

namespace {

struct Box {
  float lo[3], hi[3];
};

// Builds the tree over the boxes (face f has box f; faces with an empty box
// are left out, as a user leaves out faces that cannot be hit).
void buildTree(const std::vector<Box>& boxes, bool fourWorkers, SegmentBoxTree* tree) {
  SegmentBoxBuild build;
  ASSERT_TRUE(startSegmentBoxBuild((int32_t)boxes.size(), &build));
  for (size_t f = 0; f < boxes.size(); ++f) {
    const Box& b = boxes[f];
    if (b.lo[0] > b.hi[0]) continue;
    const float centre[3] = {(b.lo[0] + b.hi[0]) * 0.5f, (b.lo[1] + b.hi[1]) * 0.5f, (b.lo[2] + b.hi[2]) * 0.5f};
    addSegmentBox(&build, (int32_t)f, _mm_setr_ps(b.lo[0], b.lo[1], b.lo[2], 0.0f),
                  _mm_setr_ps(b.hi[0], b.hi[1], b.hi[2], 0.0f), centre);
  }
  ASSERT_TRUE(finishSegmentBoxBuild(&build, fourWorkers, tree));
}

struct Segment {
  float o[3], d[3];
  float sLo, sHi, margin;
};

// Reference version: the segment meets box b widened by the margin, tested
// in double; an axis along which d is 0 meets the slab everywhere or nowhere.
bool referenceMeets(const Segment& s, const Box& b) {
  double lo = s.sLo, hi = s.sHi;
  for (int k = 0; k < 3; ++k) {
    const double bl = (double)b.lo[k] - s.margin, bh = (double)b.hi[k] + s.margin;
    if (s.d[k] == 0.0f) {
      if (s.o[k] < bl || s.o[k] > bh) return false;
      continue;
    }
    double t1 = (bl - s.o[k]) / s.d[k], t2 = (bh - s.o[k]) / s.d[k];
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  }
  return lo <= hi;
}

SegmentInterval intervalOf(const Segment& s) {
  return makeSegmentInterval(_mm_setr_ps(s.o[0], s.o[1], s.o[2], 0.0f), _mm_setr_ps(s.d[0], s.d[1], s.d[2], 0.0f),
                             s.sLo, s.sHi, s.margin);
}

// Unit cubes on an 8 x 8 x 8 grid, a few left out.
std::vector<Box> gridBoxes() {
  std::vector<Box> boxes;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k) {
        Box b{{(float)i, (float)j, (float)k}, {(float)i + 1, (float)j + 1, (float)k + 1}};
        if ((i * 64 + j * 8 + k) % 37 == 5) b.lo[0] = 1.0f, b.hi[0] = 0.0f;  // not entered
        boxes.push_back(b);
      }
  return boxes;
}

}  // namespace

TEST(SegmentBoxTree, FourWorkerBuildLaysOutTheOneThreadTree) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coord(-100.0f, 100.0f), size(0.0f, 3.0f);
  std::vector<Box> boxes(20011);
  for (Box& b : boxes)
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::round(coord(random));  // repeated centres: ties broken by face number
      b.hi[k] = b.lo[k] + size(random);
    }
  SegmentBoxTree one, four;
  buildTree(boxes, false, &one);
  buildTree(boxes, true, &four);
  ASSERT_EQ(one.nodeCount, four.nodeCount);
  ASSERT_EQ(one.faceCount, four.faceCount);
  EXPECT_EQ(memcmp(one.nodes, four.nodes, (size_t)one.nodeCount * sizeof(SegmentBoxNode)), 0);
  EXPECT_EQ(memcmp(one.leafFaces, four.leafFaces, (size_t)one.faceCount * 4), 0);
  // Every face once, each inner node's box and lowest face those of its children.
  std::vector<int32_t> faces(one.leafFaces, one.leafFaces + one.faceCount);
  std::sort(faces.begin(), faces.end());
  for (int32_t i = 0; i < one.faceCount; ++i) ASSERT_EQ(faces[i], i);
  for (int32_t n = 0; n < one.nodeCount; ++n) {
    const SegmentBoxNode& node = one.nodes[n];
    if (node.count > 0) continue;
    const SegmentBoxNode &l = one.nodes[n + 1], &r = one.nodes[node.right];
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(node.lo[k], std::min(l.lo[k], r.lo[k])) << n;
      ASSERT_EQ(node.hi[k], std::max(l.hi[k], r.hi[k])) << n;
    }
    ASSERT_EQ(node.minFace, std::min(l.minFace, r.minFace)) << n;
  }
  releaseSegmentBoxTree(&one);
  releaseSegmentBoxTree(&four);
}

TEST(SegmentBoxTree, WalkReachesEveryBoxTheSegmentMeets) {
  const std::vector<Box> boxes = gridBoxes();
  SegmentBoxTree tree;
  buildTree(boxes, false, &tree);
  const float tiny = 1e-39f;  // too small for a finite reciprocal
  const Segment cases[] = {
      // Along x on the faces y = 3 and z = 5 shared by four boxes, both ways.
      {{-1, 3, 5}, {1, 0, 0}, 0.0f, 20.0f, 0.0f},
      {{9, 3, 5}, {-1, 0, 0}, 0.5f, 4.0f, 0.0f},
      // On the outer faces of the grid, and just off them (missing).
      {{2.5f, 8, 0}, {0, 0, 1}, 0.0f, 8.0f, 0.0f},
      {{2.5f, 8.001f, 0}, {0, 0, 1}, 0.0f, 8.0f, 0.0f},
      // Just off the grid, within the margin.
      {{2.5f, 8.05f, -0.05f}, {0, 0, 1}, 0.0f, 3.0f, 0.1f},
      // Nearly flat axes, on a face and off the grid.
      {{-1, 4, 2}, {1, tiny, 0}, 0.0f, 10.0f, 0.0f},
      {{4, -tiny, 6}, {0, 1, -tiny}, 0.0f, 10.0f, 0.0f},
      {{-1, -0.5f, 2}, {1, tiny, 0}, 0.0f, 10.0f, 0.0f},
      // A diagonal through edges and corners, and an interval starting late.
      {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, 16.0f, 0.0f},
      {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, 6.0f, 8.0f, 0.0f},
      // Along an axis, the interval ending exactly on a face.
      {{1.5f, 1.5f, 0}, {0, 0, 1}, -1.0f, 2.0f, 0.0f},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(c);
    const Segment& s = cases[c];
    std::set<int32_t> expected, reached;
    for (size_t f = 0; f < boxes.size(); ++f)
      if (boxes[f].lo[0] <= boxes[f].hi[0] && referenceMeets(s, boxes[f])) expected.insert((int32_t)f);
    const SegmentInterval interval = intervalOf(s);
    walkSegmentBoxTree(tree, interval, nullptr, [&](const SegmentBoxNode& leaf) {
      reached.insert(tree.leafFaces + leaf.first, tree.leafFaces + leaf.first + leaf.count);
      return false;
    });
    for (int32_t f : expected) EXPECT_TRUE(reached.count(f)) << "face " << f;
    // The search for the lowest face met (the leaf test lowers the bound).
    int32_t best = INT32_MAX;
    walkSegmentBoxTree(tree, interval, &best, [&](const SegmentBoxNode& leaf) {
      for (int32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
        if (expected.count(tree.leafFaces[i])) best = std::min(best, tree.leafFaces[i]);
      return false;
    });
    EXPECT_EQ(best, expected.empty() ? INT32_MAX : *expected.begin());
    // A leaf test that ends the walk ends it.
    int leaves = 0;
    const bool ended =
        walkSegmentBoxTree(tree, interval, nullptr, [&](const SegmentBoxNode&) { return ++leaves == 1; });
    EXPECT_EQ(ended, !reached.empty());
    EXPECT_LE(leaves, 1);
  }
  releaseSegmentBoxTree(&tree);
}
