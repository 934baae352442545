// Replacing the current mesh by a chosen object: a mesh file's, a built-in
// object or a Bezier surface.
#include "meshops/object_actions.h"

#include "mesh/bezier_state.h"
#include "mesh/builtin_objects.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/bezier_surface.h"
#include "meshops/prepare_mesh.h"

void buildCurrentObject(MeshStore& mesh, int object, int texProjection) {
  bool built = false;
  switch (object) {
    case objectHeart: built = loadHeart(mesh); break;
    case objectTetrahedron: built = loadTetrahedron(mesh); break;
    default: built = buildMeshFromFileData(mesh); break;
  }
  // A failed build has kept (or emptied) the mesh with its derived arrays.
  if (built) prepareMesh(mesh, false, texProjection);
}

void buildBezierObject(MeshStore& mesh, BezierState& state, int surface, int object, int texProjection) {
  if (surface == 0)
    buildCurrentObject(mesh, object, texProjection);
  else
    buildBezierSurface(mesh, state, (BezierSurface)surface, texProjection);
}
