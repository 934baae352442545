// Face and vertex normals of the current mesh.
#pragma once

// Job index 0..3: worker i of four; wholeMesh: every record on the calling thread.
constexpr int wholeMesh = -1;

void computeFaceNormals(int jobIndex);
void computeVertexNormals(int jobIndex);

// Both passes for the current mesh: on the calling thread below `threshold`
// records, otherwise on four workers; face normals complete before vertex
// normals start.
void computeMeshNormals(int threshold);
