// The button actions that change the mesh, each the fixed sequence of
// operations its button runs, ending with the preparation the change needs.
#pragma once

void displaceAction();         // do displ.
void removeUnusedAction();     // Rm unu ver
void removeRedundantAction();  // Rm red ver
void currentObjectAction();    // cur object
void bezierSurfaceAction();    // bezier sr.
void triangulateAction();      // do triang.
void markCollidedAction(int option);  // Ma Coll Ed
void searchChunksAction(int option);  // Srch Chunk
void smoothInsideAction();            // Sm ins edg
void deleteChunkAction(int option);   // Del. chunk ("calc" compacts)
void removeInsideAction();  // Rm ins fac
void cropFrontAction();     // Crop front
void clipFacesAction();     // Clip faces
