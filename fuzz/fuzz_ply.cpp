// Fuzz target for the PLY reader (see fuzz_mesh_reader.h).
#include "fuzz/fuzz_mesh_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzMeshReader(ply, data, size);
  return 0;
}
