// Remove degenerate faces: faces naming a vertex two or three times are
// dropped, the others packed in order from the start of the mesh's
// faceVertices. A face whose first index is -1 is dropped as well, as a face
// marked deleted.
#include "meshops/mesh_cleanup.h"

void removeDegenerateFaces(MeshStore& mesh) {
  Face* faces = mesh.faceVertices;
  int32_t written = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const Face face = faces[f];
    if (face.a == face.b || face.b == face.c || face.a == face.c || face.a == -1) continue;
    faces[written++] = face;
  }
  mesh.faceCount = written;
}
