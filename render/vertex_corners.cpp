#include "render/vertex_corners.h"

#include "platform/platform.h"

namespace {

struct CornerBlock {
  VertexCorner* corners = nullptr;
  size_t bytes = 0;
  int32_t vertices = 0;  // per run
  int runs = 0;          // runs the block has room for
  int workers = 0;       // runs handed out this frame (0: none)
  uint64_t frame = 0;    // this frame's number
  uint64_t converted[vertexCornerRunLimit] = {};  // the frame each run was converted in
};
CornerBlock block;

}  // namespace

void takeVertexCorners(const MeshStore& mesh, int workers) {
  block.workers = 0;
  ++block.frame;
  if (mesh.vertexCount <= 0 || workers <= 0 || workers > vertexCornerRunLimit) return;
  if (block.corners == nullptr || block.vertices < mesh.vertexCount || block.runs < workers) {
    releaseVertexCorners();
    const size_t bytes = (size_t)workers * (size_t)mesh.vertexCount * sizeof(VertexCorner);
    block.corners = static_cast<VertexCorner*>(pageAlloc(bytes));
    if (block.corners == nullptr) return;
    block.bytes = bytes;
    block.vertices = mesh.vertexCount;
    block.runs = workers;
  }
  block.workers = workers;
}

void finishVertexCorners() { block.workers = 0; }

void releaseVertexCorners() {
  if (block.corners) pageFree(block.corners, block.bytes);
  const uint64_t frame = block.frame;
  block = CornerBlock{};
  block.frame = frame;
}

const VertexCorner* workerVertexCorners(const MeshStore& mesh, int workerIndex) {
  if (workerIndex < 0 || workerIndex >= block.workers || block.vertices < mesh.vertexCount) return nullptr;
  VertexCorner* run = block.corners + (size_t)workerIndex * block.vertices;
  if (block.converted[workerIndex] != block.frame) {
    for (int32_t v = 0; v < mesh.vertexCount; ++v) run[v] = vertexCornerOf(mesh.viewVertexPositions[v]);
    block.converted[workerIndex] = block.frame;
  }
  return run;
}
