// The viewport editing tools the window procedure calls: element drags of
// the mesh or the pipe, Bezier control points, chunk clicks, the target-area
// corners, the placement editor and the texture shift; and the handles the
// frame loop draws for the element tool.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// Element tool. p is a viewport point; the arrays are the model positions
// written on commit and the view positions of the last frame (the mesh's
// vertexPositions and viewVertexPositions, or the pipe's control points and
// their screen points). Face and edge drags act on the mesh only.
void startElementDrag(const int16_t p[2], Vec3* modelArray, const Vec3* viewArray);
// Writes the dragged element back where the last frame showed it, when p
// lies on a handle; otherwise the drag's displacement is dropped. The drag
// state itself is reset by the caller. True when a position was written.
bool commitElementDrag(const int16_t p[2], Vec3* modelArray, const Vec3* viewArray);

// Bezier control points; (x, y) are client coordinates. pickControlPoint
// returns whether a drag started.
bool pickControlPoint(int16_t x, int16_t y);
void moveControlPoint(int16_t x, int16_t y);
void commitControlPoint();

// Chunk tools on the current faceChunkIds labels.
void deleteChunk(int32_t k);
void invertChunk(int32_t k);

// Target area: whether viewport point p lies on a corner handle (and which
// one is then dragged); the dragged corner follows the client point (x, y).
bool pickAreaCorner(const int16_t p[2]);
void moveAreaCorner(int16_t x, int16_t y);

// Placement editor; (x, y) are client coordinates.
void pickMarker(int16_t x, int16_t y);
void moveMarker(int16_t x, int16_t y);
void drawPlacementCanvas();
void drawMarker(int32_t number, const int16_t point[2], uint32_t colour);
// Shows placementCanvas at (viewWidth, screenHeight - 470).
void showPlacementCanvas();

// Moves the texture content by (-dx, -dy) texels.
void shiftTexture(int16_t dx, int16_t dy);

// The handles of the `edit mesh.` tool into frameBuffer and pickBuffer.
void drawEditHandles();
// A 6 x 6 handle square at the integer point (x, y): columns x - 3 .. x + 2,
// rows y - 3 .. y + 2 of frameBuffer in `colour`, its id in pickBuffer. The
// caller has checked that the square lies inside the viewport.
void paintHandle(int32_t x, int32_t y, uint32_t colour, int32_t id);
