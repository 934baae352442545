// Shared set-up for the fuzz targets: the headless platform, a private
// temporary directory for the files the headless chooser answers with, and
// a check that aborts (so the fuzzer keeps the input) when an invariant of
// the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/mesh_store.h"

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : fuzzCheckFailed(#condition, __FILE__, __LINE__))

[[noreturn]] void fuzzCheckFailed(const char* condition, const char* file, int line);

// Starts the headless backend once and makes the temporary directory.
void fuzzStartHeadless();

// Writes the bytes to a file in the temporary directory; gives its path.
std::string fuzzWriteFile(const char* name, const uint8_t* data, size_t size);

// Replaces the current mesh by a small tetrahedron (whole store).
void fuzzInstallTetrahedron();

// Every face index of the current mesh lies inside the vertex array.
void fuzzCheckFacesInRange(const Face* faces, int32_t faceTotal, int32_t vertexTotal);

// prepareMesh as the callers run it after building or loading a mesh; the
// edge table it builds must be the faces' distinct edges (lower index
// first), sorted.
void fuzzPrepareAndCheck();
