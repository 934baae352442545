// The writers: formatFixed against an exact decimal expansion, the
// tetrahedron's files byte for byte, round trips through both readers
// (including 16-bit indices above 32767 and meshes split into several 3DS
// objects), and the failures: an unwritable target and no memory for the
// image, both shown, with the existing file left as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "mesh/read_3ds.h"
#include "mesh/read_asc.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

// formatFixed with the space it may turn into a minus sign in front.
std::string fixedText(float value) {
  char buffer[64];
  // The '#' fill acts as a guard: the character at the returned end must still be '#', which shows
  // that formatFixed neither adds a terminator nor writes past its end. The space in buffer[0] is
  // the one that a negative value turns into a minus sign, so the call is given buffer + 1.
  std::memset(buffer, '#', sizeof buffer);
  buffer[0] = ' ';
  char* end = formatFixed(value, buffer + 1);
  // The longest result comes from the largest floats: 39 digits before the point, the point itself
  // and 6 after it make 46 characters.
  EXPECT_LE(end - (buffer + 1), 46);
  EXPECT_EQ(*end, '#');  // nothing written after the end it gives
  return std::string(buffer, end);
}

// The same rule from the exact expansion that printf gives for a double.
std::string fixedReference(float value) {
  // A float has at most 39 digits before the point and 149 after it, so 200 fraction digits give
  // the exact value with no rounding, and 400 bytes hold it. The sign is left out here and added
  // below from the sign bit.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.200f", std::fabs((double)value));
  std::string all = digits;
  size_t point = all.find('.');
  std::string fraction = all.substr(point + 1);
  // One fraction digit is kept even when it is 0. More follow, up to six, as long as a nonzero
  // digit remains anywhere behind those kept: 1.5 stops at "5", while 0.1f, which is
  // 0.10000000149..., goes on to "100000" because of its distant digits.
  size_t kept = 1;
  while (kept < 6 && fraction.find_first_not_of('0', kept) != std::string::npos) ++kept;
  // signbit tells -0.0 from 0.0, which a comparison with 0 would not, so negative zero gets its
  // minus sign here as well.
  std::string text = std::signbit(value) ? "-" : " ";
  text += all.substr(0, point);
  text += '.';
  text += fraction.substr(0, kept);
  return text;
}

TEST(FormatFixed, TruncatedDigitsAndTheSignRule) {
  struct Case {
    float value;
    const char* text;
  };
  // 123456.789f is held as 123456.7890625, so cutting after six digits leaves .789062. The value
  // -1e-30f has its first nonzero digit far behind the sixth and shows six zeros, where -0.0f
  // shows one. Minus infinity has no expansion and is expected as "-0.0".
  const Case cases[] = {
      {1.5f, " 1.5"},
      {-2.25f, "-2.25"},
      {2.0f, " 2.0"},
      {0.1f, " 0.100000"},
      {1.0f / 3.0f, " 0.333333"},
      {-0.0f, "-0.0"},
      {0.0f, " 0.0"},
      {2.0f / 3.0f, " 0.666666"},  // truncated, not rounded
      {-1e-30f, "-0.000000"},
      {123456.789f, " 123456.789062"},
      {0.0009765625f, " 0.000976"},
      {16777216.0f, " 16777216.0"},
      {std::ldexp(1.0f, 100), " 1267650600228229401496703205376.0"},
      {-std::numeric_limits<float>::infinity(), "-0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixedText(c.value), c.text);
  }
}

// Two kinds of values take turns: odd rounds draw coordinates of the size a viewport gives, even
// rounds draw raw bit patterns, which reach tiny and huge exponents too. The fixed seed makes a
// failure repeatable.
TEST(FormatFixed, MatchesTheExactExpansionOnRandomFloats) {
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
  std::uniform_real_distribution<float> pixels(-2000.0f, 2000.0f);
  for (int n = 0; n < 20000; ++n) {
    float value;
    if (n % 2) {
      value = pixels(random);
    } else {
      uint32_t b = bits(random);
      std::memcpy(&value, &b, sizeof value);
      // Infinities and NaN are skipped because printf writes them without a decimal point, so the
      // reference has nothing to cut at.
      if (!std::isfinite(value)) continue;
    }
    ASSERT_EQ(fixedText(value), fixedReference(value)) << value;
  }
}

// Runs a test inside a fresh temporary directory, the working directory of
// the writers, and goes back afterwards.
class MeshWritersTest : public testing::Test {
 protected:
  // The writers use the fixed names object.asc and object.3ds in the working directory, so each
  // test needs a directory of its own to find just the files it made.
  void SetUp() override { ASSERT_TRUE(workDir.enter("writers")); }

  // A mesh whose view positions (what the writers save) are `view`.
  static void installViewMesh(const std::vector<Vec3>& view, const std::vector<Face>& faces) {
    installTestMesh(view, faces);
    // The writers take viewVertexPositions, so the array is set directly and no frame has to be
    // drawn first. An empty vector may give a null data pointer, which memcpy must not get even
    // for zero bytes.
    if (!view.empty()) std::memcpy(meshStore.viewVertexPositions, view.data(), view.size() * sizeof(Vec3));
  }

  // Runs the ASC writer and then the 3DS writer on the same store. The counts are taken between
  // the two, so the comparison afterwards shows that save3ds, which may split the mesh into
  // several objects, leaves the store's own counts alone.
  static void saveBoth() {
    saveAsc(meshStore);
    int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
    save3ds(meshStore);
    EXPECT_EQ(meshStore.vertexCount, vertices);
    EXPECT_EQ(meshStore.faceCount, faces);
  }

  TemporaryWorkingDirectory workDir;
};

// What a reader made of a file. When the scan turns the file down, accepted stays false and both
// vectors stay empty, so tests check accepted before they look at the contents.
struct ReadBack {
  bool accepted = false;
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// Reads in two passes: the scan gives the counts, the vectors are sized from them, and the reader
// then fills them through bare pointers. The reader is told no capacity, so the resizing has to
// come first and use the counts of the same bytes.
ReadBack readAscFile(const std::string& path) {
  std::string bytes = readFileBytes(path);
  ReadBack out;
  AscCounts counts = scanAscCounts((const uint8_t*)bytes.data(), bytes.size());
  out.accepted = counts.accepted;
  if (!counts.accepted) return out;
  out.positions.resize(counts.vertices);
  out.faces.resize(counts.faces);
  EXPECT_TRUE(readAscMesh((const uint8_t*)bytes.data(), bytes.size(), out.positions.data(), out.faces.data()));
  return out;
}

ReadBack read3dsFile(const std::string& path) {
  std::string bytes = readFileBytes(path);
  ReadBack out;
  Mesh3dsCounts counts = scan3dsCounts((const uint8_t*)bytes.data(), bytes.size());
  out.accepted = counts.accepted;
  if (!counts.accepted) return out;
  out.positions.resize(counts.vertices);
  out.faces.resize(counts.faces);
  // The reader reports how much it stored. This must equal what the scan promised, or the vectors
  // would have unfilled entries at the end.
  Mesh3dsRead read = read3dsMesh((const uint8_t*)bytes.data(), bytes.size(), out.positions.data(), out.faces.data());
  EXPECT_EQ(read.vertices, counts.vertices);
  EXPECT_EQ(read.faces, counts.faces);
  return out;
}

// Compares bytes instead of values, so 0.0 and -0.0 differ and a coordinate that was rounded on
// the way is noticed.
bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Within the 6 truncated fraction digits, and the rounding of reading back.
void expectNearWritten(const Vec3& read, const Vec3& saved) {
  const float r[3] = {read.x, read.y, read.z}, s[3] = {saved.x, saved.y, saved.z};
  for (int k = 0; k < 3; ++k) {
    // The allowed error is the cut after six digits, below 1e-6, plus the gap to the next float.
    // Near 468 that gap is 2^-15, about 0.00003, and outweighs the cut; near 0 the cut is the
    // larger part.
    float spacing = std::nextafter(std::fabs(s[k]), INFINITY) - std::fabs(s[k]);
    ASSERT_LE(std::fabs(r[k] - s[k]), 1e-6f + spacing) << s[k];
  }
}

const std::vector<Vec3> tetrahedron = {{-1, -1, 1}, {1, -1, 1}, {0, 1, 0}, {0, -1, -1}};
const std::vector<Face> tetrahedronFaces = {{0, 1, 2}, {2, 3, 0}, {2, 1, 3}, {1, 0, 3}};

// Appends the low byte first, the order 3DS files use. put32 builds on it by writing the low half
// before the high half.
void put16(std::string* s, uint32_t v) {
  s->push_back((char)(v & 0xFF));
  s->push_back((char)(v >> 8));
}
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

TEST_F(MeshWritersTest, TetrahedronFiles) {
  installViewMesh(tetrahedron, tetrahedronFaces);
  saveBoth();

  std::string expected3ds;
  // The sizes include the 6-byte header of each chunk, and so add up from the inside: vertices 6 +
  // 2 + 4 * 12 = 56, faces 6 + 2 + 4 * 8 = 40, the mesh around them 6 + 56 + 40 = 102, the object
  // with its one-byte empty name 6 + 1 + 102 = 109, then 115 and 121.
  const uint32_t chunks[][2] = {{0x4D4D, 121}, {0x3D3D, 115}, {0x4000, 109}};
  for (auto& c : chunks) put16(&expected3ds, c[0]), put32(&expected3ds, c[1]);
  expected3ds.push_back(0);
  put16(&expected3ds, 0x4100), put32(&expected3ds, 102);
  put16(&expected3ds, 0x4110), put32(&expected3ds, 56), put16(&expected3ds, 4);
  // The floats go in as they lie in memory, 4 vertices of 12 bytes. This matches the file on a
  // little-endian machine with an unpadded Vec3.
  expected3ds.append((const char*)tetrahedron.data(), 48);
  put16(&expected3ds, 0x4120), put32(&expected3ds, 40), put16(&expected3ds, 4);
  // A face takes four 16-bit words: three corners and a flag word, which is 0 here.
  for (const Face& f : tetrahedronFaces) put16(&expected3ds, f.a), put16(&expected3ds, f.b), put16(&expected3ds, f.c),
      put16(&expected3ds, 0);
  ASSERT_EQ(expected3ds.size(), 121u);
  EXPECT_EQ(readFileBytes("object.3ds"), expected3ds);

  std::string expectedAsc =
      "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
      "Named Object: \"Object01\"\r\n"
      "Tri-mesh, Vertices:  4 Faces:  4 \r\n"
      "Vertex list: \r\n"
      "Vertex  0:  X: -1.0 Y: -1.0 Z:  1.0\r\n"
      "Vertex  1:  X:  1.0 Y: -1.0 Z:  1.0\r\n"
      "Vertex  2:  X:  0.0 Y:  1.0 Z:  0.0\r\n"
      "Vertex  3:  X:  0.0 Y: -1.0 Z: -1.0\r\n"
      "Face list: \r\n"
      "Face 0:    A: 0  B:  1 C: 2  AB:1 BC:1 CA:1  \r\n"
      "Material:\"r0g0b255a255\"\r\n"
      "Face 1:    A: 2  B:  3 C: 0  AB:1 BC:1 CA:1  \r\n"
      "Material:\"r0g0b255a255\"\r\n"
      "Face 2:    A: 2  B:  1 C: 3  AB:1 BC:1 CA:1  \r\n"
      "Material:\"r0g0b255a255\"\r\n"
      "Face 3:    A: 1  B:  0 C: 3  AB:1 BC:1 CA:1  \r\n"
      "Material:\"r0g0b255a255\"\r\n";
  std::string asc = readFileBytes("object.asc");
  EXPECT_EQ(asc, expectedAsc);
  // The count line on its own, as the third line of the file.
  size_t third = asc.find("\r\n", asc.find("\r\n") + 2) + 2;
  // The end position is moved past the line break before the start is subtracted, so the compared
  // piece includes its own "\r\n" and the blank in front of it.
  EXPECT_EQ(asc.substr(third, asc.find("\r\n", third) + 2 - third), "Tri-mesh, Vertices:  4 Faces:  4 \r\n");
}

// One vertex without faces. The minus of -2.25 takes the place of the blank that stands before
// positive numbers, and the face list heading still follows when there are no faces to list.
TEST_F(MeshWritersTest, VertexLineSigns) {
  installViewMesh({{1.5f, -2.25f, 2.0f}}, {});
  saveAsc(meshStore);
  std::string asc = readFileBytes("object.asc");
  EXPECT_NE(asc.find("\r\nVertex  0:  X:  1.5 Y: -2.25 Z:  2.0\r\nFace list: \r\n"), std::string::npos) << asc;
}

// Pixel-like view coordinates (fractions, negative depths), random faces
// with degenerate and deleted ones, indices well above 32767.
void makeViewMesh(uint32_t seed, int vertices, int faces, std::vector<Vec3>* view, std::vector<Face>* faceList) {
  makeRandomMesh(seed, vertices, faces, view, faceList);
  // Moves x and y around (468, 334), the middle of a 936 x 668 viewport, while z is scaled only
  // and so keeps its sign.
  for (Vec3& p : *view) p = {p.x * 300.0f + 468.0f, p.y * 300.0f + 334.0f, p.z * 300.0f};
}

TEST_F(MeshWritersTest, BothFilesReadBack) {
  std::vector<Vec3> view;
  std::vector<Face> faces;
  makeViewMesh(11, 50000, 3000, &view, &faces);
  // All three indices lie above 32767, so a reader that took them as signed 16-bit numbers would
  // turn 40000 into -25536. Setting them by hand keeps the test independent of what the random
  // faces contain.
  faces[17] = {40000, 49999, 32768};
  installViewMesh(view, faces);
  saveBoth();

  ReadBack asc = readAscFile("object.asc");
  ASSERT_TRUE(asc.accepted);
  ASSERT_EQ(asc.positions.size(), view.size());
  ASSERT_EQ(asc.faces.size(), faces.size());
  for (size_t i = 0; i < view.size(); ++i) expectNearWritten(asc.positions[i], view[i]);
  EXPECT_EQ(std::memcmp(asc.faces.data(), faces.data(), faces.size() * sizeof(Face)), 0);

  ReadBack threeDs = read3dsFile("object.3ds");
  ASSERT_TRUE(threeDs.accepted);
  // 41 bytes are fixed for a file with one object: six chunk headers of 6 bytes, the empty name of
  // 1 byte and two 16-bit counts. The size thus also shows that 50000 vertices and 3000 faces were
  // not split.
  EXPECT_EQ(readFileBytes("object.3ds").size(), 41 + 12 * view.size() + 8 * faces.size());
  ASSERT_EQ(threeDs.positions.size(), view.size());
  ASSERT_EQ(threeDs.faces.size(), faces.size());
  // 3DS stores the floats themselves, so the positions must come back bit for bit, unlike the
  // decimal text of the ASC file.
  EXPECT_EQ(std::memcmp(threeDs.positions.data(), view.data(), view.size() * sizeof(Vec3)), 0);
  EXPECT_EQ(std::memcmp(threeDs.faces.data(), faces.data(), faces.size() * sizeof(Face)), 0);
  EXPECT_EQ(threeDs.faces[17].a, 40000);
}

// An object's vertex and face counts are 16-bit words, so 65535 is the most of either. The cases
// pass that limit by faces, by both, by a single face with the vertices exactly at the limit, and
// by a single vertex.
TEST_F(MeshWritersTest, LargeMeshesAreSplitIntoObjects) {
  struct Case {
    int vertices;
    int faces;
  };
  // More faces than one object holds; then more vertices too, some unused.
  const Case cases[] = {{30000, 70000}, {100000, 70000}, {65535, 65536}, {65536, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.faces << " faces");
    std::vector<Vec3> view;
    std::vector<Face> faces;
    makeViewMesh(23 + c.vertices, c.vertices, c.faces, &view, &faces);
    installViewMesh(view, faces);
    save3ds(meshStore);

    ReadBack back = read3dsFile("object.3ds");
    ASSERT_TRUE(back.accepted);
    ASSERT_EQ(back.faces.size(), faces.size());
    // Every face in order, on the same positions; every vertex present.
    for (size_t f = 0; f < faces.size(); ++f) {
      // Splitting may renumber vertices and store one in several objects, so the indices
      // themselves are not compared. Each corner is followed to its position instead, which must
      // have the same bits as the one saved.
      const int32_t saved[3] = {faces[f].a, faces[f].b, faces[f].c};
      const int32_t read[3] = {back.faces[f].a, back.faces[f].b, back.faces[f].c};
      for (int k = 0; k < 3; ++k) {
        ASSERT_LT(read[k], (int32_t)back.positions.size());
        ASSERT_TRUE(sameBits(back.positions[read[k]], view[saved[k]])) << "face " << f;
      }
      // Corners that were one vertex stay one vertex within an object.
      ASSERT_EQ(read[0] == read[1], saved[0] == saved[1]) << "face " << f;
      ASSERT_EQ(read[1] == read[2], saved[1] == saved[2]) << "face " << f;
    }
    // Collects the positions read back so that vertices no face uses are looked for as well; the
    // face loop above cannot miss them. The number of vertices is not compared, since shared ones
    // may appear more than once.
    std::set<std::tuple<float, float, float>> present;
    for (const Vec3& p : back.positions) present.insert({p.x, p.y, p.z});
    for (const Vec3& p : view) ASSERT_TRUE(present.count({p.x, p.y, p.z}));
  }
}

TEST_F(MeshWritersTest, UnwritableTargetIsShownAndLeftAlone) {
  installViewMesh(tetrahedron, tetrahedronFaces);
  // A directory under the target's name cannot be replaced by a file, whatever the user's
  // permissions are, so the failure comes about reliably even for root.
  ASSERT_TRUE(std::filesystem::create_directory("object.asc"));
  writeFileBytes("object.3ds", "old");
  testing::internal::CaptureStderr();
  // The ASC save fails first and the 3DS save still has to go through, so one call shows both the
  // message and that the failure does not carry over.
  saveBoth();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "message: Cannot write object.asc.\nmessage: object.asc: is a folder\n");
  EXPECT_TRUE(std::filesystem::is_directory("object.asc"));
  EXPECT_EQ(readFileBytes("object.3ds").size(), 121u);  // replaced whole
  // No temporary files stay behind.
  int entries = 0;
  // The iterator leaves out "." and "..", so the two entries are the directory object.asc and the
  // file object.3ds. A leftover temporary file would make it three.
  for (auto& entry : std::filesystem::directory_iterator(".")) entries += entry.exists();
  EXPECT_EQ(entries, 2);
}

TEST_F(MeshWritersTest, NoMemoryForTheImageKeepsTheOldFile) {
  installViewMesh(tetrahedron, tetrahedronFaces);
  writeFileBytes("object.asc", "old asc");
  writeFileBytes("object.3ds", "old 3ds");
  for (int which = 0; which < 2; ++which) {
    testing::internal::CaptureStderr();
    // The failure is set anew for each writer and put back to 0 right after the save, so that the
    // checks and the next round run with normal allocation. The old contents compared at the end
    // show that a writer gives up before it touches its target.
    pageAllocFailAfter(1);
    if (which == 0) saveAsc(meshStore); else save3ds(meshStore);
    pageAllocFailAfter(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  }
  EXPECT_EQ(readFileBytes("object.asc"), "old asc");
  EXPECT_EQ(readFileBytes("object.3ds"), "old 3ds");
}

// The samples written by DISABLED_WriteSamples read back as one mesh from
// either file.
TEST(MeshWriterSamples, ReadBackAlike) {
  // The samples are found through sourceDir because this test has no temporary directory and may
  // be started from anywhere.
  const std::string samples = std::string(sourceDir) + "/samples/";
  ReadBack tetrahedronAsc = readAscFile(samples + "saved_tetrahedron.asc");
  ASSERT_TRUE(tetrahedronAsc.accepted);
  EXPECT_EQ(tetrahedronAsc.positions.size(), 4u);
  ASSERT_EQ(tetrahedronAsc.faces.size(), 4u);
  EXPECT_EQ(std::memcmp(tetrahedronAsc.faces.data(), tetrahedronFaces.data(), 4 * sizeof(Face)), 0);

  ReadBack asc = readAscFile(samples + "saved_sphere.asc");
  ReadBack threeDs = read3dsFile(samples + "saved_sphere.3ds");
  ASSERT_TRUE(asc.accepted);
  ASSERT_TRUE(threeDs.accepted);
  // Without this check two empty meshes would pass the comparisons below.
  ASSERT_GT(asc.faces.size(), 0u);
  ASSERT_EQ(asc.positions.size(), threeDs.positions.size());
  ASSERT_EQ(asc.faces.size(), threeDs.faces.size());
  EXPECT_EQ(std::memcmp(asc.faces.data(), threeDs.faces.data(), asc.faces.size() * sizeof(Face)), 0);
  // The 3DS positions serve as the reference because they are stored exactly; the ASC ones may
  // differ from them by the cut digits and the rounding.
  for (size_t i = 0; i < asc.positions.size(); ++i) expectNearWritten(asc.positions[i], threeDs.positions[i]);
}

// Writes the sample files in samples/ with the writers themselves. Run by
// hand: taminel_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteSamples'
TEST_F(MeshWritersTest, DISABLED_WriteSamples) {
  const std::string samples = std::string(sourceDir) + "/samples/";
  // The writers always use the same two names in the temporary directory, so each result is copied
  // out under its sample name before the next save replaces it. Existing samples are overwritten.
  auto save = [&](const std::string& name, bool with3ds) {
    saveAsc(meshStore);
    std::filesystem::copy_file("object.asc", samples + name + ".asc",
                               std::filesystem::copy_options::overwrite_existing);
    if (with3ds) {
      save3ds(meshStore);
      std::filesystem::copy_file("object.3ds", samples + name + ".3ds",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  };
  // As a frame leaves them: turned a little about x and y, scaled and moved
  // to the middle of a 936 x 668 viewport.
  auto toView = [](const Vec3& p) {
    // Cosine and sine of 30 degrees for the turn about x and of 20 degrees for the turn about y.
    const float cx = 0.8660254f, sx = 0.5f, cy = 0.9396926f, sy = 0.3420201f;
    float y = p.y * cx - p.z * sx, z = p.y * sx + p.z * cx;
    float x = p.x * cy + z * sy;
    // x has to be computed before this line because it needs z as the first turn left it. This
    // line in turn uses p.x, the value before the second turn, and not the new x.
    z = z * cy - p.x * sy;
    // y is negated because rows count downwards. The tip (0, 1, 0) turns to about (0.171, 0.866,
    // 0.470) and lands near (508.6, 128.3) with depth 111.6.
    return Vec3{x * 237.5f + 468.0f, y * -237.5f + 334.0f, z * 237.5f};
  };
  std::vector<Vec3> view;
  for (const Vec3& p : tetrahedron) view.push_back(toView(p));
  installViewMesh(view, tetrahedronFaces);
  save("saved_tetrahedron", false);

  std::vector<Face> faces;
  makeSphere(960, &view, &faces);
  for (Vec3& p : view) p = toView(p);
  installViewMesh(view, faces);
  save("saved_sphere", true);
}

}  // namespace
