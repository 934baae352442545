// Both normal passes for a mesh store, announced on the progress line:
// face normals first (joined), then vertex normals. Each pass runs on the
// calling thread when its record count is below the threshold, otherwise on
// four workers over quarter ranges; the results are the same either way.
#include "mesh/mesh_store.h"
#include "meshops/normals.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

// The store of the fan-out under way (the workers' jobs take only their index).
MeshStore* fanOutMesh = nullptr;

void faceNormalsJob(int jobIndex) { computeFaceNormals(*fanOutMesh, jobIndex); }
void vertexNormalsJob(int jobIndex) { computeVertexNormals(*fanOutMesh, jobIndex); }

}  // namespace

void computeMeshNormals(MeshStore& mesh, int threshold) {
  announceProgress("Calculating normals ..");
  fanOutMesh = &mesh;
  if (mesh.faceCount < threshold)
    computeFaceNormals(mesh, wholeMesh);
  else
    runOnWorkers(faceNormalsJob, 4);
  if (mesh.vertexCount < threshold)
    computeVertexNormals(mesh, wholeMesh);
  else
    runOnWorkers(vertexNormalsJob, 4);
  fanOutMesh = nullptr;
  clearProgress();
}
