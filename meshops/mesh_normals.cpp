// Both normal passes for the current mesh, announced on the progress line:
// face normals first (joined), then vertex normals. Each pass runs on the
// calling thread when its record count is below the threshold, otherwise on
// four workers over quarter ranges; the results are the same either way.
#include "mesh/mesh_store.h"
#include "meshops/normals.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

void computeMeshNormals(int threshold) {
  announceProgress("Calculating normals ..");
  if (faceCount < threshold)
    computeFaceNormals(wholeMesh);
  else
    runOnWorkers(computeFaceNormals, 4);
  if (vertexCount < threshold)
    computeVertexNormals(wholeMesh);
  else
    runOnWorkers(computeVertexNormals, 4);
  clearProgress();
}
