// The mesh file formats beyond 3DS and ASC: STL, OBJ, PLY and OFF readers,
// the STL, OBJ and PLY writers, telling a format from a file's bytes, and
// the real files of Debian's assimp-testmodels read against an independent
// simple reader of each format.
#include <gtest/gtest.h>

#include <dirent.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/mesh_format.h"
#include "mesh/mesh_writers.h"
#include "tests/test_support.h"

// Declared outside the unnamed namespace so that lookup by argument type finds it from inside
// std::vector's comparison and gtest's EXPECT_EQ; both compare whole face lists below. Corner
// order counts: (0, 1, 2) and (1, 2, 0) are different faces here.
bool operator==(const Face& a, const Face& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Calls the reader for the format given and does no detection, so a test can hand any bytes to any
// reader. For empty input the pointer passed on may be null, with size 0.
bool readAs(MeshFileKind kind, const std::vector<uint8_t>& bytes, MeshGeometry* mesh, std::string* reason) {
  // An exact-size copy, so a read past the end is a sanitizer report.
  std::vector<uint8_t> exact(bytes);
  return readMeshImage(exact.data(), exact.size(), kind, mesh, reason);
}

// Stricter than comparing the floats: 0.0 and -0.0 differ here, while a NaN equals another with
// the same bits.
bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Six vertices: 1 and 3 at the same place, 5 used by no face; a quad
// (0 1 2 4) and a triangle (3 2 1); coordinates that do not print short.
const char* const polygonOff =
    "OFF\n# a quad, a triangle, a repeated and an unused vertex\n6 2 0\n"
    "0 0 0\n1.1 0 0\n1.1 2.7 0\n1.1 0 0\n0.3333333 2.7 -0.125\n9e-7 -5 1e20\n"
    "4 0 1 2 4\n3 3 2 1\n";
// OBJ indices start at 1 and negative ones count back from the latest vertex. With six vertices
// listed, -3 is the fourth, so "f -3 -4 -5" is the face (3 2 1) counted from 0. In "5/5" the part
// after the slash is a texture index, which must not disturb the vertex index.
const char* const polygonObj =
    "# comment\nv 0 0 0\nv 1.1 0 0\nv 1.1 2.7 0\nv 1.1 0 0\nv 0.3333333 2.7 -0.125\nv 9e-7 -5 1e20\n"
    "g part\nf 1/1 2/2 3/3 5/5\nf -3 -4 -5\n";
// The double x among float coordinates and the extra red property force the reader to follow the
// declared properties instead of assuming three floats per vertex. The x values must still round
// to the same floats as in the OFF text.
const char* const polygonPly =
    "ply\nformat ascii 1.0\ncomment x\nelement vertex 6\nproperty double x\nproperty float y\nproperty float z\n"
    "property uchar red\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0 1\n1.1 0 0 1\n1.1 2.7 0 1\n1.1 0 0 1\n0.3333333 2.7 -0.125 1\n9e-7 -5 1e20 1\n4 0 1 2 4\n3 3 2 1\n";
// A fan keeps the polygon's first corner in each triangle: the quad 0 1 2 4 gives (0 1 2) and (0 2
// 4).
const std::vector<Face> polygonFaces = {{0, 1, 2}, {0, 2, 4}, {3, 2, 1}};

// The OFF reader supplies the reference mesh for the other formats, so a fault there shows up in
// several tests at once. EXPECT is used because ASSERT returns without a value and does not
// compile in a function that returns a mesh.
MeshGeometry polygonMesh() {
  MeshGeometry mesh;
  std::string reason;
  EXPECT_TRUE(readAs(off, bytesOf(polygonOff), &mesh, &reason)) << reason;
  return mesh;
}

// The view borrows the mesh's arrays: the mesh must outlive it, and adding vertices or faces may
// move the arrays and leave the view dangling.
MeshView viewOf(const MeshGeometry& mesh) {
  return MeshView{mesh.positions.data(), (int32_t)mesh.positions.size(), mesh.faces.data(), (int32_t)mesh.faces.size()};
}

// The size check has to be an ASSERT, since the loop indexes both lists by the length of the
// first. A failed ASSERT leaves only this helper; the calling test carries on.
void expectSameMesh(const MeshGeometry& a, const MeshGeometry& b) {
  ASSERT_EQ(a.positions.size(), b.positions.size());
  for (size_t i = 0; i < a.positions.size(); ++i) EXPECT_TRUE(sameBits(a.positions[i], b.positions[i])) << i;
  EXPECT_EQ(a.faces, b.faces);
}

}  // namespace

// The same mesh in each text format reads the same: the file's vertex list
// (the repeated and the unused vertex kept), the quad as a fan.
TEST(MeshFormats, TextFormatsKeepTheVertexListAndFanPolygons) {
  const MeshGeometry reference = polygonMesh();
  ASSERT_EQ(reference.positions.size(), 6u);
  EXPECT_EQ(reference.faces, polygonFaces);
  EXPECT_TRUE(sameBits(reference.positions[4], Vec3{0.3333333f, 2.7f, -0.125f}));
  // Vertices 1 and 3 are equal in place yet both are in the list, so a reader that merged them
  // would shift every later index.
  EXPECT_TRUE(sameBits(reference.positions[1], reference.positions[3]));
  const struct {
    MeshFileKind kind;
    const char* text;
  } cases[] = {{obj, polygonObj}, {ply, polygonPly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(meshFileKindName(c.kind));
    MeshGeometry mesh;
    std::string reason;
    ASSERT_TRUE(readAs(c.kind, bytesOf(c.text), &mesh, &reason)) << reason;
    expectSameMesh(mesh, reference);
  }
}

// Written and read back: the same positions, bit for bit, and the same
// faces; STL keeps three corners per face, so the corners are compared.
TEST(MeshFormats, WrittenFilesReadBackBitForBit) {
  const MeshGeometry mesh = polygonMesh();
  const MeshView view = viewOf(mesh);
  const struct {
    MeshFileKind kind;
    std::vector<uint8_t> image;
  } cases[] = {{obj, objImage(view)}, {ply, plyImage(view)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(meshFileKindName(c.kind));
    MeshGeometry back;
    std::string reason;
    ASSERT_TRUE(readAs(c.kind, c.image, &back, &reason)) << reason;
    expectSameMesh(back, mesh);
    // Holds no value until detection succeeds, so the ASSERT on the call must come before the
    // comparison.
    MeshFileKind told;
    // The name has no extension, which leaves the written bytes alone to tell the format.
    ASSERT_TRUE(meshFileKindOf(c.image.data(), c.image.size(), "no-extension", &told));
    EXPECT_EQ(told, c.kind);
  }

  const std::vector<uint8_t> stlBytes = stlImage(view);
  // A binary STL is an 80-byte header, a 4-byte facet count and 50 bytes per facet. The quad and
  // the triangle make three facets, hence 84 + 150 = 234 bytes.
  ASSERT_EQ(stlBytes.size(), 84u + 50u * 3u);
  MeshGeometry corners;
  std::string reason;
  ASSERT_TRUE(readAs(stl, stlBytes, &corners, &reason)) << reason;
  ASSERT_EQ(corners.positions.size(), 9u);
  ASSERT_EQ(corners.faces.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    // No corner is shared in STL, so face f owns the positions 3f to 3f + 2. Face 2, which was (3
    // 2 1) in the mesh, comes back as (6 7 8), and its corners are looked up through the original
    // indices.
    EXPECT_EQ(corners.faces[f], (Face{3 * f, 3 * f + 1, 3 * f + 2}));
    const int32_t original[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(corners.positions[3 * f + k], mesh.positions[original[k]]));
  }
  // The stored normal of face 0 (in the z = 0 plane, counter-clockwise): +z.
  float normal[3];
  // The first facet starts at byte 84 with its normal, three floats. The copy avoids reading
  // floats through a pointer that may not be aligned for them.
  std::memcpy(normal, stlBytes.data() + 84, 12);
  EXPECT_EQ(normal[0], 0.0f);
  EXPECT_EQ(normal[1], 0.0f);
  EXPECT_EQ(normal[2], 1.0f);
  // Text STL files begin with this word, so a binary header that began with it could be taken for
  // text.
  EXPECT_NE(std::memcmp(stlBytes.data(), "solid", 5), 0);
}

// Every writable format through the file writer and back through the file
// reader; 3DS positions bit for bit, ASC to its 6 written digits.
TEST(MeshFormats, SavedFilesOfEveryFormatReadBack) {
  const std::string dir = makeTempDir("formats");
  MeshGeometry mesh = polygonMesh();
  mesh.positions[5] = Vec3{-0.5f, 0.25f, 3.0f};  // within the ASC writer's fixed digits
  // The upper-case .OBJ checks that the extension is matched without regard to case, since the
  // writer is chosen by name.
  for (const char* name : {"m.stl", "m.OBJ", "m.ply", "m.3ds", "m.asc"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    ASSERT_TRUE(saveMeshFile(path.c_str(), viewOf(mesh)));
    const std::string bytes = readFileBytes(path);
    MeshFileKind kind;
    ASSERT_TRUE(meshFileKindOf((const uint8_t*)bytes.data(), bytes.size(), path.c_str(), &kind));
    MeshGeometry back;
    std::string reason;
    ASSERT_TRUE(readAs(kind, bytesOf(bytes), &back, &reason)) << reason;
    // STL splits the vertices into separate corners, so neither the vertex list nor the indices
    // can match the original; only the number of faces is comparable.
    if (kind == stl) {
      EXPECT_EQ(back.faces.size(), mesh.faces.size());
    } else if (kind == asc) {
      ASSERT_EQ(back.positions.size(), mesh.positions.size());
      EXPECT_EQ(back.faces, mesh.faces);
      // The tolerance allows for decimal rounding: 0.3333333 written as 0.333333 is off by about
      // 3e-7.
      for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(back.positions[i].x, mesh.positions[i].x, 1e-6) << i;
    } else {
      expectSameMesh(back, mesh);
    }
  }
}

TEST(MeshFormats, UnwritableNamesAreRefusedWithTheReason) {
  const std::string dir = makeTempDir("formats");
  const MeshGeometry mesh = polygonMesh();
  // The folder path itself is refused for its name, like any path without a known extension. The
  // path into a missing folder has a good name and gets as far as the system's own error text.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir + "/mesh.off", "the name must end in .stl, .obj, .ply, .3ds or .asc"},
      {dir + "/mesh", "the name must end in .stl, .obj, .ply, .3ds or .asc"},
      {dir + "/no-such-folder/mesh.stl", "No such file or directory"},
      {dir, "the name must end in .stl, .obj, .ply, .3ds or .asc"},
  };
  for (const auto& c : cases) {
    // Capture has to start before the save and end after it. The text is compared whole, so an
    // additional message or a changed line order fails as well.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveMeshFile(c.path.c_str(), viewOf(mesh))) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "message: Cannot write " + c.path + ".\nmessage: " + c.path + ": " + c.reason + "\n");
  }
  writeFileBytes(dir + "/folder.stl.keep", "");
  // The folder's name ends in an accepted extension, so the name check cannot be what refuses it.
  ASSERT_EQ(mkdir((dir + "/folder.stl").c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(saveMeshFile((dir + "/folder.stl").c_str(), viewOf(mesh)));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("folder.stl: is a folder"), std::string::npos);
}

// Bad files of each format: refused with the reason, nothing read past the
// bytes (the copies are exact in size).
TEST(MeshFormats, UnreadableFilesAreRefusedWithTheReason) {
  // One facet of zeros: the count sits at byte 80, low byte first, and 84 + 50 bytes match a count
  // of 1.
  std::string binaryStl(84 + 50, '\0');
  binaryStl[80] = 1;
  std::string nanStl = binaryStl;
  const float nan = std::nanf("");
  // Past the 84-byte start and the 12-byte normal, 4 more bytes lead to the y of the first corner.
  // A NaN there is in a coordinate, not in the normal.
  std::memcpy(&nanStl[84 + 12 + 4], &nan, 4);
  // The count bytes E8 03 make 0x03E8 = 1000 facets, which need 84 + 50 * 1000 = 50,084 bytes; 684
  // bytes have room for only 12.
  std::string shortStl(684, '\0');
  shortStl[80] = (char)0xE8;  // 1000 facets
  shortStl[81] = 0x03;
  const std::string plyHeader = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                                "property float y\nproperty float z\nelement face 1\n"
                                "property list uchar int vertex_indices\nend_header\n";
  // Three vertices of three 4-byte floats take 36 bytes. Cutting this to 30 gives the truncated
  // vertex case, and adding nothing after it leaves the face element without data.
  std::string plyData(36, '\0');
  // A count byte of 3 and the 32-bit indices 0, 1 and 7. The length 13 must be given, because a
  // string built from the literal alone would stop at the first zero byte.
  std::string plyFace = std::string("\x03\0\0\0\0\x01\0\0\0\x07\0\0\0", 13);
  const struct {
    const char* what;
    MeshFileKind kind;
    std::string bytes;
    // Looked for anywhere in the reported reason, so a row may give just a part of the message, as
    // the OFF count row does with "needs more than".
    const char* reason;
  } cases[] = {
      {"STL short of its facets", stl, shortStl, "STL facet count 1,000 needs 50,084 bytes, file has 684"},
      {"STL under its header", stl, std::string(40, 'x'), "STL binary files need at least 84 bytes, file has 40"},
      {"STL with NaN", stl, nanStl, "facet 1 has a coordinate that is not a finite number"},
      {"STL without facets", stl, std::string(84, '\0'), "STL file without a single vertex"},
      {"ASCII STL facet of two", stl, "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\n",
       "line 7: a facet of 2 vertices"},
      {"ASCII STL word", stl, "solid x\nfacet normal 0 0 1\n outer loop\n vertex 0 0 zero\n", "line 4: 'vertex' wants three numbers"},
      {"ASCII STL cut", stl, "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n", "line 5: the file ends inside a facet"},
      {"OBJ index past the vertices", obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
       "face 1: vertex index 4 does not name one of the 3 vertices listed before it"},
      {"OBJ index 0", obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
       "face 1: vertex index 0 does not name one of the 3 vertices listed before it"},
      {"OBJ relative index before the first", obj, "v 0 0 0\nf -1 -2 -3\n",
       "face 1: vertex index -2 does not name one of the 1 vertices listed before it"},
      {"OBJ infinite coordinate", obj, "v 0 0 1e999\n", "vertex 1 has a coordinate that is not a finite number"},
      {"OBJ empty", obj, "# nothing\n", "OBJ file without a single vertex"},
      {"PLY without end_header", ply, "ply\nformat ascii 1.0\nelement vertex 1\n", "PLY header without an 'end_header' line"},
      {"PLY count past the data", ply, plyHeader + plyData,
       "element 'face' count 1 needs at least 1 bytes, 0 are left"},
      {"PLY index out of range", ply, plyHeader + plyData + plyFace, "face 1: vertex index 7 is outside the 3 vertices"},
      {"PLY truncated vertex", ply, plyHeader + plyData.substr(0, 30),
       "element 'vertex' count 3 needs at least 36 bytes, 30 are left"},
      {"PLY NaN", ply,
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\nnan 0 0\n",
       "vertex 1: a coordinate that is not a finite number"},
      {"PLY without x", ply, "ply\nformat ascii 1.0\nelement vertex 1\nproperty float y\nend_header\n0\n",
       "vertex element without the property x"},
      {"PLY float indices", ply,
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
       "property list uchar float vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "face 1: vertex indices of a number type"},
      {"PLY unknown format", ply, "ply\nformat binary_middle_endian 1.0\nend_header\n", "line 2: unknown PLY format"},
      {"OFF counts past the data", off, "OFF\n1000000 1 0\n0 0 0\n", "line 2: vertex count 1,000,000 needs more than"},
      {"OFF missing vertices", off, "OFF\n3 1 0\n0 0 0\n1 0 0\n", "the file ends after 2 of 3 vertices"},
      {"OFF index out of range", off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
       "line 6: vertex index 3 is outside the 3 vertices"},
      {"OFF short face", off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n", "line 6: a face of 3 vertices lists fewer indices"},
      {"OFF NaN", off, "OFF\n3 0 0\n0 0 0\nnan 0 0\n0 1 0\n", "line 4: a coordinate that is not a finite number"},
      {"OFF binary", off, "OFF BINARY\n", "binary OFF is not read"},
      {"OFF empty", off, "", "line 1: an OFF file starts with 'OFF'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeshGeometry mesh;
    std::string reason;
    EXPECT_FALSE(readAs(c.kind, bytesOf(c.bytes), &mesh, &reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // A refusal must leave no partial result, even where good vertices came before the bad one, as
    // in the OFF index case.
    EXPECT_TRUE(mesh.positions.empty() && mesh.faces.empty());
  }
  // Binary garbage in every format: refused (with some reason) or read
  // with every index in range; never a read past the bytes.
  std::vector<uint8_t> garbage(5000);
  uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so a failure repeats on the next run.
  // Unsigned arithmetic wraps by definition, and the shift by 16 skips the low bits, which repeat
  // after short periods in such a generator.
  for (uint8_t& b : garbage) b = (uint8_t)((state = state * 1103515245 + 12345) >> 16);
  for (MeshFileKind kind : {stl, obj, ply, off, threeDs, asc}) {
    // The sizes sit around the binary STL limits: 83 is one byte short of the header and count, 84
    // is exactly that, and 134 adds one facet.
    for (size_t size : {0, 1, 83, 84, 134, 5000}) {
      MeshGeometry mesh;
      std::string reason;
      const std::vector<uint8_t> head(garbage.begin(), garbage.begin() + (long)size);
      if (readAs(kind, head, &mesh, &reason)) {
        for (const Face& f : mesh.faces)
          ASSERT_TRUE(f.a >= 0 && f.b >= 0 && f.c >= 0 && (size_t)f.a < mesh.positions.size() &&
                      (size_t)f.b < mesh.positions.size() && (size_t)f.c < mesh.positions.size());
      } else {
        EXPECT_FALSE(reason.empty());
      }
    }
  }
}

// Content before the name: a file whose extension lies is read by what it
// holds; the name decides only where the content does not.
TEST(MeshFormats, TheFormatIsToldByContentThenByName) {
  // It starts like a text file, but its count of 1 agrees with its size, 84 + 50 = 134, as a
  // binary file's does.
  std::string binaryStl(84 + 50, '\0');
  binaryStl.replace(0, 5, "solid");  // as some exporters write
  binaryStl[80] = 1;
  // The last row has .stl in the folder's name only, so the extension must be taken from the last
  // part of the path.
  const struct {
    const char* name;
    std::string bytes;
    // Where this is false the kind in the row is only a filler and is not compared.
    bool known;
    MeshFileKind kind;
  } cases[] = {
      {"a.stl", "ply\nformat ascii 1.0\n", true, ply},
      {"a.obj", "OFF\n0 0 0\n", true, off},
      {"a.ply", "COFF 3 1 0\n", true, off},
      {"a.obj", binaryStl, true, stl},
      {"a.ply", "solid cube\n facet normal 0 0 1\n", true, stl},
      {"a.stl", "# made by hand\nv 1 2 3\n", true, obj},
      {"a.STL", "whatever", true, stl},
      {"a.Off", "whatever", true, off},
      {"noname", "MM\x10\0\0\0", true, threeDs},
      {"noname", "Named Object: \"x\"\r\nTri-mesh, Vertices: 3 Faces: 1\r\n", true, asc},
      {"noname", "just text\n", false, stl},
      {"folder.stl/noname", "just text\n", false, stl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.bytes.substr(0, 12));
    // Starts as a value that just one row expects, so a call that reports success without setting
    // the kind fails in the other known rows.
    MeshFileKind kind = asc;
    EXPECT_EQ(meshFileKindOf((const uint8_t*)c.bytes.data(), c.bytes.size(), c.name, &kind), c.known);
    if (c.known) EXPECT_EQ(kind, c.kind);
  }
}

// Meshes past 65535 vertices and faces read whole.
TEST(MeshFormats, LargeMeshesReadWhole) {
  MeshGeometry mesh;
  // Above 65535, so a count or index kept in 16 bits would wrap: 70000 would become 4464.
  const int32_t n = 70000;
  // Face i uses the vertices i to i + 2, so the last face, 69999, needs vertex 70001 and the list
  // needs n + 2 entries. Whole numbers this small are exact in a float, so the comparison by bits
  // is fair.
  for (int32_t i = 0; i < n + 2; ++i) mesh.positions.push_back(Vec3{(float)i, (float)(i % 7), 0.5f});
  for (int32_t i = 0; i < n; ++i) mesh.faces.push_back(Face{i, i + 1, i + 2});
  const MeshView view = viewOf(mesh);
  for (MeshFileKind kind : {ply, obj}) {
    MeshGeometry back;
    std::string reason;
    ASSERT_TRUE(readAs(kind, kind == ply ? plyImage(view) : objImage(view), &back, &reason)) << reason;
    expectSameMesh(back, mesh);
  }
  MeshGeometry corners;
  std::string reason;
  ASSERT_TRUE(readAs(stl, stlImage(view), &corners, &reason)) << reason;
  EXPECT_EQ(corners.positions.size(), 3u * n);
  // Many of these faces have no area: vertices 0, 1 and 2 have x and y of 0, 1 and 2 and lie on
  // one line. The full count shows that such faces are kept.
  EXPECT_EQ(corners.faces.size(), (size_t)n);
}

namespace {

// Faces are counted as triangles after fanning, to match the mesh: a polygon of k corners adds k -
// 2.
struct Counts {
  int64_t vertices = -1;  // -1: the simple reader does not tell
  int64_t faces = -1;
};

// Splits at white space, which includes the carriage return, so Windows line ends leave nothing on
// the last word. A blank line gives an empty list; callers must check for that before taking the
// first word.
std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Plain counting readers, written apart from the program's: lines and
// words, no bounds beyond what these well-formed files need.
Counts simpleCounts(const std::string& folder, std::string bytes) {
  Counts counts;
  if (bytes.size() >= 2 && (uint8_t)bytes[0] == 0xFE) {  // UTF-16: its low bytes
    std::string narrow;
    // The byte order mark FE FF means the high byte comes first. Bytes 0 and 1 are the mark and
    // byte 2 is the first high byte, so the low bytes are at 3, 5, 7 and so on. That is enough for
    // keywords and digits.
    for (size_t i = 3; i < bytes.size(); i += 2) narrow += bytes[i];
    bytes = narrow;
  }
  std::istringstream in(bytes);
  std::string line;
  if (folder == "STL") {
    uint32_t n = 0;
    if (bytes.size() >= 84) std::memcpy(&n, bytes.data() + 80, 4);
    // Treated as binary only if the size matches the count exactly, whatever the first word is.
    // The product is taken in 64 bits, because the first bytes of a text file can look like a huge
    // count.
    if (bytes.size() >= 84 && 84 + 50 * (uint64_t)n == bytes.size()) return Counts{3 * (int64_t)n, n};
    counts = Counts{0, 0};
    int64_t corners = 0;
    while (std::getline(in, line)) {
      const std::vector<std::string> w = wordsOf(line);
      if (!w.empty() && w[0] == "vertex") ++corners;
      if (!w.empty() && w[0] == "endfacet") {
        counts.vertices += corners;
        // A facet with four corners counts as two triangles but adds four vertices, not six.
        counts.faces += corners - 2;
        corners = 0;
      }
    }
  } else if (folder == "OBJ") {
    counts = Counts{0, 0};
    while (std::getline(in, line)) {
      const std::vector<std::string> w = wordsOf(line);
      // The whole word is compared, so "vt" and "vn" lines are not counted as vertices.
      if (!w.empty() && w[0] == "v") ++counts.vertices;
      // The words include the "f" itself: "f 1/1 2/2 3/3 5/5" has five words, four corners and so
      // two triangles. Lines with fewer than three corners add nothing.
      if (!w.empty() && w[0] == "f" && w.size() >= 4) counts.faces += (int64_t)w.size() - 3;
    }
  } else if (folder == "OFF") {
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
      // Comments are cut and blank lines dropped first, so that the arithmetic on line numbers
      // below counts data lines only. Without a '#' the cut keeps the whole line.
      const std::vector<std::string> w = wordsOf(line.substr(0, line.find('#')));
      if (!w.empty()) lines.push_back(line.substr(0, line.find('#')));
    }
    std::vector<std::string> head = wordsOf(lines[0]);
    size_t at = 1;
    // The counts may stand on a line of their own or follow the keyword, as in "OFF 3 1 0". Either
    // way "at" ends up at the first vertex line, 2 or 1.
    if (head.size() == 1) head = wordsOf(lines[at++]);
    else head.erase(head.begin());
    counts.vertices = std::stoll(head[0]);
    const int64_t faceLines = std::stoll(head[1]);
    counts.faces = 0;
    // Relies on one vertex and one face per line, with the faces straight after the vertices. The
    // first word of a face line is its number of corners.
    for (int64_t f = 0; f < faceLines; ++f) counts.faces += std::stoll(wordsOf(lines[at + counts.vertices + f])[0]) - 2;
  } else {  // PLY: the header's vertex count; faces from ASCII face lines
    bool ascii = false;
    int64_t faceCount = 0;
    // Stops after consuming the end_header line, so the stream then stands at the first data line.
    // Only the start of the line is compared, which lets a trailing carriage return pass.
    while (std::getline(in, line) && line.rfind("end_header", 0) != 0) {
      const std::vector<std::string> w = wordsOf(line);
      if (w.size() >= 2 && w[0] == "format") ascii = w[1] == "ascii";
      if (w.size() == 3 && w[0] == "element" && w[1] == "vertex") counts.vertices = std::stoll(w[2]);
      if (w.size() == 3 && w[0] == "element" && w[1] == "face") faceCount = std::stoll(w[2]);
    }
    // For binary files the face count stays at -1, which makes the test below skip that
    // comparison.
    if (ascii) {
      // Passes over the vertex records, one to a line, which assumes that the vertex element comes
      // first and the faces follow it.
      for (int64_t v = 0; v < counts.vertices; ++v) std::getline(in, line);
      counts.faces = 0;
      for (int64_t f = 0; f < faceCount && std::getline(in, line); ++f) counts.faces += std::stoll(wordsOf(line)[0]) - 2;
    }
  }
  return counts;
}

}  // namespace

// Every STL, OBJ, PLY and OFF file that Debian's assimp-testmodels ships
// either reads with the counts the simple reader gives, or is one of the
// files known to be broken and is refused with a reason.
TEST(MeshFormats, AssimpTestModelsReadWithTheirOwnCounts) {
  const std::string root = "/usr/share/assimp/models/";
  DIR* probe = opendir(root.c_str());
  if (!probe) GTEST_SKIP() << "assimp-testmodels is not installed";
  closedir(probe);
  const std::vector<std::string> broken = {
      "PLY/issue623.ply",  // a list property in the header that the data lacks
      "PLY/pond.0.ply",    // 69 bytes short of its vertex records
      "OFF/invalid.off",   // a face index past the vertices
  };
  int read = 0;
  for (const std::string folder : {"STL", "OBJ", "PLY", "OFF"}) {
    DIR* listing = opendir((root + folder).c_str());
    ASSERT_NE(listing, nullptr) << folder;
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      // The dot check also drops the "." and ".." entries that readdir returns.
      if (name[0] == '.' || name.find(".jpg") != std::string::npos || name.find(".mtl") != std::string::npos) continue;
      const std::string relative = folder + "/" + name;
      SCOPED_TRACE(relative);
      const std::string bytes = readFileBytes(root + relative);
      MeshFileKind kind;
      MeshGeometry mesh;
      std::string reason;
      const bool told = meshFileKindOf((const uint8_t*)bytes.data(), bytes.size(), name.c_str(), &kind);
      // The kind is set only if detection succeeded, so the read must not run otherwise.
      const bool ok = told && readAs(kind, bytesOf(bytes), &mesh, &reason);
      const bool isBroken = std::find(broken.begin(), broken.end(), relative) != broken.end();
      // Checked both ways: a good file that is refused fails, and so does a listed broken file
      // that reads.
      EXPECT_EQ(ok, !isBroken) << reason;
      if (!ok) {
        // The reason is filled by the reader alone, so even a listed broken file must be
        // recognised first; one of unknown format would fail here with an empty reason.
        EXPECT_FALSE(reason.empty());
        continue;
      }
      ++read;
      const Counts expected = simpleCounts(folder, bytes);
      EXPECT_EQ((int64_t)mesh.positions.size(), expected.vertices);
      if (expected.faces >= 0) EXPECT_EQ((int64_t)mesh.faces.size(), expected.faces);
    }
    closedir(listing);
  }
  // Guards against passing on nothing: with empty folders the loop above would check no file and
  // still succeed.
  EXPECT_GE(read, 40);
}
