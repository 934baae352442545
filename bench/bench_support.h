// Shared set-up of the frame benchmarks: the screen of a 1918 x 1080 desktop
// (a 1488 x 980 viewport) with the start-up images, and a UV sphere as the
// current mesh.
#pragma once

// Once per run: metrics, buffers, button table, zoom, lights and images.
void setUpBenchScreen();
// About faceTarget faces (rings x segments quads of two triangles), prepared.
// Recognised by its counts when it already is the mesh, since the benchmarks
// share it.
void installBenchSphere(int faceTarget);
