// Replacing the current mesh by the object chosen on `cur object` or
// `bezier sr.`.
#include "mesh/object_actions.h"

#include "mesh/bezier_surface.h"
#include "mesh/builtin_objects.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "shell/buttons.h"

namespace {
enum CurrentObject { objectFile = 0, objectHeart = 1, objectTetrahedron = 2 };  // `cur object` options
}

void buildCurrentObject() {
  bool built = false;
  switch (buttonOption(buttonCurrentObject)) {
    case objectHeart: built = loadHeart(); break;
    case objectTetrahedron: built = loadTetrahedron(); break;
    default: built = buildMeshFromFileData(); break;
  }
  // A failed build has kept (or emptied) the mesh with its derived arrays.
  if (built) prepareMesh(false);
}

void buildBezierObject() {
  const int option = buttonOption(buttonBezierSurface);
  if (option == 0)
    buildCurrentObject();
  else
    buildBezierSurface((BezierSurface)option);
}
