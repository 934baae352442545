// Results of the mesh analyses.
#include "mesh/analysis.h"

int32_t collidedEdgeCount = 0;
int32_t chunkCount = 0;
