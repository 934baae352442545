// Replacing the current mesh by a chosen object: a mesh file's, a built-in
// object or a Bezier surface.
#include "meshops/object_actions.h"

#include "mesh/builtin_objects.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/bezier_surface.h"
#include "meshops/prepare_mesh.h"

void buildCurrentObject(int object, int texProjection) {
  bool built = false;
  switch (object) {
    case objectHeart: built = loadHeart(); break;
    case objectTetrahedron: built = loadTetrahedron(); break;
    default: built = buildMeshFromFileData(); break;
  }
  // A failed build has kept (or emptied) the mesh with its derived arrays.
  if (built) prepareMesh(false, texProjection);
}

void buildBezierObject(int surface, int object, int texProjection) {
  if (surface == 0)
    buildCurrentObject(object, texProjection);
  else
    buildBezierSurface((BezierSurface)surface, texProjection);
}
