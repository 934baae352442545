// Results of the mesh analyses.
#include "mesh/analysis.h"

MeshAnalysis analysis;
