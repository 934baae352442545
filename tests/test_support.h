// Helpers shared by the tests: a headless screen of a chosen size, the
// fixtures of the headless program window and of the mesh operations, meshes
// from plain arrays, random meshes, and running the programs on a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "render/frame_jobs.h"

// What a single stage of a frame is run with in a test: meshStore, the
// settings the current buttons give and the slope table of bumpMap (taken
// when it is made, as the frame driver takes them).
struct StageFrame {
  StageFrame();
  StageFrame(const StageFrame&) = delete;
  RenderSettings settings;
  FrameInput input;
};

// Sets the screen metrics for a desktop of the given size, allocates the
// per-pixel buffers once per size, and resets the button table.
void setUpTestScreen(int desktopWidth = 1366, int desktopHeight = 768);

// Base fixture of the tests that drive the program's window headless.
// startHeadlessShell, called first in SetUp inside ASSERT_TRUE, starts the
// headless platform, sets up the screen of a desktop of the given size (see
// setUpTestScreen), opens the window (the screen plus the 30-row title band)
// and resets the shell's interaction state: panel scroll, editing tools,
// active command, window drags and the failing page allocations. TearDown
// resets them again with the button table and shuts the platform down;
// fixtures that release more do so first and then call it.
class HeadlessShellTest : public testing::Test {
 protected:
  static bool startHeadlessShell(const char* title, int desktopWidth = 1366, int desktopHeight = 768);
  // The start state of a run: no analysis results, the panel at its start
  // options, the view at its start, sphere.3ds read as the start-up file
  // and prepared, the texture made, panel and one frame drawn, no undo
  // history.
  static void startFromSphereSample();
  void TearDown() override;
};

// The mesh byte for byte: positions, faces, edge table and counts.
struct MeshStoreBytes {
  std::string positions, faces, edges;
  int32_t vertices, faceTotal, edgeTotal, mergedVertices, mergedFaces;

  static MeshStoreBytes take();
  bool operator==(const MeshStoreBytes&) const = default;
};

// Base fixture of the tests of mesh operations on an installed test mesh:
// the default test screen before, and after each test the page allocations
// working again and the mesh store released and empty.
class MeshStoreTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The fixed images (texture, shade, environment and bump maps) as they were
// when it was made, put back when it goes: a member of the fixtures whose
// tests draw their own images.
class SavedImages {
 public:
  SavedImages();
  ~SavedImages();
  SavedImages(const SavedImages&) = delete;
  SavedImages& operator=(const SavedImages&) = delete;

 private:
  std::vector<uint32_t> texture, shadeMap, envMap;
  std::vector<uint8_t> bumpMap;
};

// A fresh temporary directory as the working directory (where the program's
// file actions write) while the object lives: enter() makes the directory and
// changes into it; the destructor changes back and removes the directory.
class TemporaryWorkingDirectory {
 public:
  TemporaryWorkingDirectory() = default;
  TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
  TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;
  ~TemporaryWorkingDirectory();
  // False when the directory cannot be made or entered.
  bool enter(const std::string& name);
  const std::string& path() const { return directory; }

 private:
  std::string directory, previous;
};

// The current option of every button, in table order.
std::vector<uint8_t> buttonOptions();

// Replaces the current mesh by these positions and faces (whole store
// re-created), without preparing it.
void installTestMesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces);
// Releases the mesh store and leaves it empty.
void releaseTestMesh();
// Installs a closed UV sphere of about the given number of faces (see
// makeSphere) and prepares it for drawing with the texture projection the
// buttons choose.
void installPreparedSphere(int faceTarget);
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
// The path of a file of samples/.
std::string sample(const char* name);
extern const char* const programBaseline;
extern const char* const programSse3;
extern const char* const programAvx2;
// The builds whose pictures and files must agree byte for byte: the SSE3 and,
// where the processor has AVX2, the AVX2 program, each to be compared with
// the baseline.
std::vector<const char*> otherBuilds();
