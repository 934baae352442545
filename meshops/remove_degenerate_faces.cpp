// Remove degenerate faces: faces naming a vertex two or three times are
// dropped, the others packed in order from the start of faceVertices. A face
// whose first index is -1 is dropped as well, as a face marked deleted.
#include "meshops/mesh_cleanup.h"

void removeDegenerateFaces() {
  Face* faces = meshStore.faceVertices;
  int32_t written = 0;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const Face face = faces[f];
    if (face.a == face.b || face.b == face.c || face.a == face.c || face.a == -1) continue;
    faces[written++] = face;
  }
  meshStore.faceCount = written;
}
