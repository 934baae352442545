/*
 * Puts the program's shared state (screen, button table, mesh store, platform layer) into a known
 * condition for a test, and runs built programs as child processes. In-process tests set up the
 * screen first, then install a mesh, which replaces the one in the global store. The fixtures undo
 * their changes in TearDown and the guard objects in their destructors, because later tests in the
 * same process use the same globals. Child runs go through files in a temporary directory, and the
 * result carries their output and exit code.
 */
#include "tests/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "mesh/analysis.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/bump_slopes.h"
#include "render/generated_images.h"
#include "render/screen.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/panel.h"
#include "shell/settings.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"

// The paths come from macros that the build has to define as string literals.
const char* const sourceDir = TAMINEL_SOURCE_DIR;
const char* const programBaseline = TAMINEL_BINARY;
const char* const programSse3 = TAMINEL_BINARY_SSE3;
const char* const programAvx2 = TAMINEL_BINARY_AVX2;

std::vector<const char*> otherBuilds() {
  std::vector<const char*> builds = {programSse3};
  // The AVX2 build is listed only if this processor can run it; elsewhere it would stop on an
  // illegal instruction.
  if (__builtin_cpu_supports("avx2")) builds.push_back(programAvx2);
  return builds;
}

// The settings and bump slopes are taken at construction, so a test sets up the screen, its images
// and its buttons before it creates one of these.
StageFrame::StageFrame() : settings(currentRenderSettings()), input{meshStore, settings} {
  input.bumpSlopes = currentBumpSlopes(screen.bumpMap);
}

void setUpTestScreen(int desktopWidth, int desktopHeight) {
  // The statics remember the size last allocated, so tests of the same size share buffers and find
  // in them whatever the previous test drew. A test that depends on the contents must fill them
  // itself.
  static int allocatedWidth = 0, allocatedHeight = 0;
  setScreenMetrics(desktopWidth, desktopHeight);
  if (allocatedWidth != desktopWidth || allocatedHeight != desktopHeight) {
    allocateScreenBuffers();  // releases the buffers of an earlier size
    allocatedWidth = desktopWidth;
    allocatedHeight = desktopHeight;
  }
  resetButtonTable();
}

// The interaction state a test of the window starts and ends with.
static void resetShellState() {
  resetPanelScroll();
  resetEditingState();
  buttonPanel.activeCommand = 0;
  // Zero switches off a planned allocation failure, which would otherwise strike in the next test.
  pageAllocFailAfter(0);
}

bool HeadlessShellTest::startHeadlessShell(const char* title, int desktopWidth, int desktopHeight) {
  PlatformOptions options;
  options.headless = true;
  // The size platformInit reports is not used: the screen takes the size the caller asks for, so
  // results don't depend on the machine.
  int width = 0, height = 0;
  if (!platformInit(options, &width, &height)) return false;
  setUpTestScreen(desktopWidth, desktopHeight);
  if (!platformCreateWindow(title, screen.screenWidth, screen.screenHeight + 30)) return false;
  resetShellState();
  return true;
}

void HeadlessShellTest::TearDown() {
  resetShellState();
  resetButtonTable();
  platformShutdown();
}

void MeshStoreTest::SetUp() { setUpTestScreen(); }

void MeshStoreTest::TearDown() {
  // Comes before the release so that no planned failure outlives the test, even one that ended
  // early.
  pageAllocFailAfter(0);
  releaseTestMesh();
}

SavedImages::SavedImages()
    : texture(screen.texture, screen.texture + 512 * 512),
      shadeMap(screen.shadeMap, screen.shadeMap + 512 * 512),
      envMap(screen.envMap, screen.envMap + 512 * 512),
      bumpMap(screen.bumpMap, screen.bumpMap + 512 * 512) {}

// Writes into the buffers screen points to now, so they must still be allocated when this object
// goes out of scope.
SavedImages::~SavedImages() {
  std::memcpy(screen.texture, texture.data(), texture.size() * sizeof(uint32_t));
  std::memcpy(screen.shadeMap, shadeMap.data(), shadeMap.size() * sizeof(uint32_t));
  std::memcpy(screen.envMap, envMap.data(), envMap.size() * sizeof(uint32_t));
  std::memcpy(screen.bumpMap, bumpMap.data(), bumpMap.size());
}

bool TemporaryWorkingDirectory::enter(const std::string& name) {
  // With a null buffer, getcwd allocates the string itself (a glibc extension), hence the free
  // below.
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  previous = cwd;
  free(cwd);
  directory = makeTempDir(name);
  return !directory.empty() && chdir(directory.c_str()) == 0;
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
  // An empty previous means enter never learned the starting directory, so there is nothing to go
  // back to. If enter failed later, the return and the removal still happen.
  if (previous.empty()) return;
  EXPECT_EQ(chdir(previous.c_str()), 0);
  std::error_code ignored;
  // The error_code form reports failure without throwing, which matters in a destructor.
  if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
}

std::vector<uint8_t> buttonOptions() {
  std::vector<uint8_t> options;
  // Entry i belongs to the button with id i + 1.
  for (int i = 0; i < buttonCount; ++i) options.push_back(buttonPanel.table[i].currentOption);
  return options;
}

void installTestMesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
  releaseMeshStore(meshStoreWhole);
  // The counts are set before the allocation because the arrays are sized from them. The edge
  // count stays 0 until something builds the edges, such as prepareMesh.
  meshStore.vertexCount = (int32_t)positions.size();
  meshStore.faceCount = (int32_t)faces.size();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  meshStore.edgeCount = 0;
  allocateMeshStore(meshStoreWhole);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!positions.empty()) std::memcpy(meshStore.vertexPositions, positions.data(), positions.size() * sizeof(Vec3));
  if (!faces.empty()) std::memcpy(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face));
}

void releaseTestMesh() {
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = meshStore.faceCount = meshStore.edgeCount = 0;
}

void installPreparedSphere(int faceTarget) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(faceTarget, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
}

// The same seed gives the same mesh. There must be at least one vertex, since indices are drawn
// from 0 to vertices - 1.
void makeRandomMesh(uint32_t seed, int vertices, int faceTotal, std::vector<Vec3>* positions,
                    std::vector<Face>* faces) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  std::uniform_int_distribution<int> index(0, vertices - 1);
  positions->resize(vertices);
  for (Vec3& p : *positions) p = {coordinate(random), coordinate(random), coordinate(random)};
  faces->resize(faceTotal);
  for (int f = 0; f < faceTotal; ++f) {
    // About one face in twenty has all corners on vertex 0, and another one in twenty repeats its
    // first corner, so degenerate faces get exercised. The three indices are drawn in either case,
    // so an override does not shift the random numbers of later faces.
    int kind = (int)(random() % 20);
    Face face{index(random), index(random), index(random)};
    if (kind == 0) face = {0, 0, 0};
    if (kind == 1) face.b = face.a;
    (*faces)[f] = face;
  }
}

void makeSphere(int faceTarget, std::vector<Vec3>* positions, std::vector<Face>* faces) {
  // The face count is 2 * rings * segments, near the target but not always equal to it. A target
  // of 100 gives 5 rings and 10 segments, so exactly 100 faces and 60 vertices; tiny targets still
  // give 3 by 3, 18 faces.
  int rings = std::max(3, (int)std::sqrt(faceTarget / 4.0));
  int segments = std::max(3, faceTarget / (2 * rings));
  positions->clear();
  faces->clear();
  // Each pole is a full ring of vertices at practically one point, so one of the two triangles in
  // each cell touching a pole has almost no area.
  for (int r = 0; r <= rings; ++r) {
    double theta = M_PI * r / rings;
    for (int s = 0; s < segments; ++s) {
      double phi = 2.0 * M_PI * s / segments;
      positions->push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                            (float)(std::sin(theta) * std::sin(phi))});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // The modulo joins the last segment to the first, so no seam vertices are duplicated.
      int a = r * segments + s, b = r * segments + (s + 1) % segments;
      int c = a + segments, d = b + segments;
      faces->push_back({a, c, b});
      faces->push_back({b, c, d});
    }
  }
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& script, const std::string& workDir) {
  std::string dir = makeTempDir("run");
  std::string scriptPath = dir + "/script.txt", outPath = dir + "/out.txt", errPath = dir + "/err.txt";
  writeFileBytes(scriptPath, script);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Files instead of pipes let the child write any amount without blocking while the parent
    // waits. They are opened before chdir, so a relative temporary path still resolves; a relative
    // program path, however, is looked up from workDir.
    freopen(scriptPath.c_str(), "r", stdin);
    freopen(outPath.c_str(), "w", stdout);
    freopen(errPath.c_str(), "w", stderr);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream flushing inherited
    // from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  // A child killed by a signal gives 128 plus the signal number, as in a shell: 11 becomes 139.
  // 126 means workDir could not be entered, 127 that the program could not be started.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFileBytes(outPath);
  run.err = readFileBytes(errPath);
  return run;
}

std::string makeTempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/taminel-" + name + "-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy. Failure
  // yields an empty string.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  char* made = mkdtemp(buffer.data());
  return made ? std::string(made) : std::string();
}

std::string readFileBytes(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string sample(const char* name) { return std::string(sourceDir) + "/samples/" + name; }

void HeadlessShellTest::startFromSphereSample() {
  releaseAnalysisData();
  resetButtonTable();
  resetEditingState();
  buttonPanel.activeCommand = 0;
  viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
  // A fitted mesh spans -1 to 1, so half the view height as zoom makes it fill the view from top
  // to bottom: 334 for a view 668 high.
  viewTransform.zoom = (float)(screen.viewHeight / 2);
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  // The answer must be queued before the chooser asks for it.
  platformQueueChooserAnswer(sample("sphere.3ds").c_str());
  // A failed ASSERT leaves only this function; the calling test goes on unless it checks for a
  // fatal failure.
  ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  prepareMesh(meshStore, false, texProjectionSetting());
  generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));
  drawPanel();
  drawFrame();
  // Comes last, so a test starts with no undo steps from the setup.
  clearUndoHistory();
}

MeshStoreBytes MeshStoreBytes::take() {
  MeshStoreBytes s;
  // Sizes follow the counts, not the capacities, so spare space at the end of the arrays is left
  // out. Comparing raw bytes is stricter than comparing floats: 0.0 and -0.0 differ.
  s.positions.assign(reinterpret_cast<const char*>(meshStore.vertexPositions), sizeof(Vec3) * (size_t)meshStore.vertexCount);
  s.faces.assign(reinterpret_cast<const char*>(meshStore.faceVertices), sizeof(Face) * (size_t)meshStore.faceCount);
  s.edges.assign(reinterpret_cast<const char*>(meshStore.edgeList), sizeof(Edge) * (size_t)meshStore.edgeCount);
  s.vertices = meshStore.vertexCount;
  s.faceTotal = meshStore.faceCount;
  s.edgeTotal = meshStore.edgeCount;
  s.mergedVertices = meshStore.mergedVertexCount;
  s.mergedFaces = meshStore.mergedFaceCount;
  return s;
}
