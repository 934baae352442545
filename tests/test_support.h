// Helpers shared by the tests: a headless screen of a chosen size, meshes
// from plain arrays, random meshes, and running the programs on a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"

// Sets the screen metrics for a desktop of the given size, allocates the
// per-pixel buffers once per size, and resets the button table.
void setUpTestScreen(int desktopWidth = 1366, int desktopHeight = 768);

// Replaces the current mesh by these positions and faces (whole store
// re-created), without preparing it.
void installTestMesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces);
// A random mesh: positions in [-1, 1], faces with random corners, some
// degenerate and some deleted (0, 0, 0).
void makeRandomMesh(uint32_t seed, int vertices, int faceTotal, std::vector<Vec3>* positions, std::vector<Face>* faces);
// A closed UV sphere with about the given number of faces.
void makeSphere(int faceTarget, std::vector<Vec3>* positions, std::vector<Face>* faces);

struct ProgramRun {
  int exitCode;
  std::string out;
  std::string err;
};
// Runs a program (absolute path) with arguments and the script text on its
// standard input, in workDir when one is given.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& script, const std::string& workDir = "");

// A fresh empty directory under the test temporary directory.
std::string makeTempDir(const std::string& name);
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

extern const char* const sourceDir;
extern const char* const programBaseline;
extern const char* const programSse3;
extern const char* const programAvx2;
// The builds whose pictures and files must agree byte for byte: the SSE3 and,
// where the processor has AVX2, the AVX2 program, each to be compared with
// the baseline.
std::vector<const char*> otherBuilds();
