// The 3DS chunk walk: joining objects, stepping over unknown chunks, the
// rejections, robustness against truncated and random images, and agreement
// with an independent chunk-tree parser on real model files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mesh/read_3ds.h"
#include "tests/chunk_builder_3ds.h"
#include "tests/test_support.h"

using namespace chunk3ds;

namespace {

using Point = std::array<float, 3>;
using Triangle = std::array<int32_t, 3>;

struct MeshImage {
  Mesh3dsCounts counts{};
  std::vector<Point> positions;
  std::vector<Triangle> faces;
};

// Scans the image from an exactly-sized heap copy (so a read past its end is
// caught by the address sanitizer) and, when accepted, reads it into arrays of
// exactly the scanned sizes; checks that both passes agree.
MeshImage readImage(const Bytes& image) {
  Bytes copy(image);
  MeshImage out;
  out.counts = scan3dsCounts(copy.data(), copy.size());
  if (!out.counts.accepted) {
    EXPECT_EQ(out.counts.vertices, 0);
    EXPECT_EQ(out.counts.faces, 0);
    return out;
  }
  std::vector<Vec3> positions(out.counts.vertices);
  std::vector<Face> faces(out.counts.faces);
  Mesh3dsRead read = read3dsMesh(copy.data(), copy.size(), positions.data(), faces.data());
  EXPECT_EQ(read.vertices, out.counts.vertices);
  EXPECT_EQ(read.faces, out.counts.faces);
  for (const Vec3& v : positions) out.positions.push_back({v.x, v.y, v.z});
  for (const Face& f : faces) out.faces.push_back({f.a, f.b, f.c});
  return out;
}

std::vector<Point> points(const std::vector<Vec3>& vertices) {
  std::vector<Point> out;
  for (const Vec3& v : vertices) out.push_back({v.x, v.y, v.z});
  return out;
}

std::vector<Triangle> triangles(const std::vector<FaceRecord>& faces, int32_t base = 0) {
  std::vector<Triangle> out;
  for (const FaceRecord& f : faces) out.push_back({base + f.a, base + f.b, base + f.c});
  return out;
}

template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cube (8 vertices) then the square (4), as one mesh.
const std::vector<Point> twoObjectPositions = join(points(cubeVertices()), points(squareVertices()));
const std::vector<Triangle> twoObjectFaces = join(triangles(cubeFaces()), triangles(squareFaces(), 8));

Bytes twoObjectFile() {
  return file({meshObject("Cube", cubeVertices(), cubeFaces()), meshObject("Square", squareVertices(), squareFaces())});
}

void expectTwoObjects(const MeshImage& m) {
  ASSERT_TRUE(m.counts.accepted);
  EXPECT_EQ(m.counts.vertices, 12);
  EXPECT_EQ(m.counts.faces, 14);
  EXPECT_EQ(m.positions, twoObjectPositions);
  EXPECT_EQ(m.faces, twoObjectFaces);
}

TEST(Read3ds, TwoObjectsJoinIntoOneMeshWithRaisedIndices) {
  MeshImage m = readImage(twoObjectFile());
  expectTwoObjects(m);
  // The square's first face (0, 1, 2) comes out as (8, 9, 10).
  ASSERT_EQ(m.faces.size(), 14u);
  EXPECT_EQ(m.faces[12], (Triangle{8, 9, 10}));
}

TEST(Read3ds, ChunksTheWalkDoesNotReadChangeNothing) {
  Bytes mapping = chunk(0x4140, {Bytes{2, 0}, Bytes(16, 0x3F)});
  Bytes localAxes = chunk(0x4160, {Bytes(48, 0)});
  Bytes materialGroup = chunk(0x4130, {text("Material #1"), Bytes{1, 0, 0, 0}});
  Bytes smoothing = chunk(0x4150, {Bytes(12 * 4, 0xFF)});
  Bytes keyframer = chunk(0xB000, {chunk(0xB00A, {Bytes{5, 0}, text("MAXSCENE"), Bytes{100, 0, 0, 0}})});
  Bytes cubeMesh = chunk(0x4100, {vertexList(cubeVertices()), mapping, localAxes,
                                  faceList(cubeFaces(), {materialGroup, smoothing})});
  const Bytes squareObject = meshObject("Square", squareVertices(), squareFaces());
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"a material block before the first object",
       file({materialBlock(), meshObject("Cube", cubeVertices(), cubeFaces()), squareObject})},
      {"other flags words", file({meshObject("Cube", cubeVertices(), cubeFaces(0xFFFF)),
                                  meshObject("Square", squareVertices(), squareFaces(0))})},
      {"mapping, local axes, material and smoothing groups", file({object("Cube", {cubeMesh}), squareObject})},
      {"a key-frame block after the editor", file({meshObject("Cube", cubeVertices(), cubeFaces()), squareObject},
                                                  {keyframer})},
      {"empty and long object names", file({meshObject("", cubeVertices(), cubeFaces()),
                                            meshObject(std::string(300, 'n'), squareVertices(), squareFaces())})},
      {"editor settings between the objects",
       file({chunk(0x3D3E, {Bytes{3, 0, 0, 0}}), meshObject("Cube", cubeVertices(), cubeFaces()),
             chunk(0x0100, {Bytes{0, 0, 0x80, 0x3F}}), squareObject})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectTwoObjects(readImage(c.image));
  }
}

TEST(Read3ds, MainChunkLengthAndFirstWord) {
  const Bytes good = twoObjectFile();
  const uint32_t size = (uint32_t)good.size();
  struct Case {
    const char* what;
    Bytes image;
    bool accepted;
  } cases[] = {
      {"exact length", good, true},
      {"one byte short", withLength(good, size - 1), false},
      {"one byte long", withLength(good, size + 1), false},
      {"length 0", withLength(good, 0), false},
      {"another first word", [&] { Bytes b = good; b[1] = 0x4C; return b; }(), false},
      {"a trailing byte after the main chunk", cat({good, Bytes{0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readImage(c.image).counts.accepted, c.accepted);
  }
  // The reading pass checks only the first word; it walks to the main-chunk
  // length or the size given, whichever ends first.
  std::vector<Vec3> positions(12);
  std::vector<Face> faces(14);
  Bytes longer = withLength(good, size + 1000);
  Mesh3dsRead read = read3dsMesh(longer.data(), longer.size(), positions.data(), faces.data());
  EXPECT_EQ(read.vertices, 12);
  EXPECT_EQ(read.faces, 14);
  Bytes wrongWord = good;
  wrongWord[0] = 0;
  read = read3dsMesh(wrongWord.data(), wrongWord.size(), positions.data(), faces.data());
  EXPECT_EQ(read.vertices, 0);
  EXPECT_EQ(read.faces, 0);
}

TEST(Read3ds, FaceCountZeroContributesItsVertices) {
  MeshImage m = readImage(file({meshObject("Cube", cubeVertices(), {}), meshObject("Square", squareVertices(), squareFaces())}));
  ASSERT_TRUE(m.counts.accepted);
  EXPECT_EQ(m.counts.vertices, 12);
  EXPECT_EQ(m.positions, twoObjectPositions);
  EXPECT_EQ(m.faces, triangles(squareFaces(), 8));
}

// Objects that do not hold a complete mesh add nothing, and the walk goes on
// with the next object: the searches for the mesh, vertex and face lists must
// not run on into a later object.
TEST(Read3ds, IncompleteObjectsAreSkipped) {
  const Bytes cube = meshObject("Cube", cubeVertices(), cubeFaces());
  const Bytes square = meshObject("Square", squareVertices(), squareFaces());
  std::vector<Vec3> stray = cubeVertices(100.0f);
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"a light first and a camera between", file({lightObject("Light01"), cube, cameraObject("Camera01"), square})},
      {"a camera first and a light between", file({cameraObject("Camera01"), cube, lightObject("Light01"), square})},
      {"vertices without a face list",
       file({object("Points", {chunk(0x4100, {vertexList(stray)})}), cube,
             object("Points", {chunk(0x4100, {vertexList(stray), chunk(0x4160, {Bytes(48, 0)})})}), square})},
      {"a face list without vertices",
       file({cube, object("Faces", {chunk(0x4100, {faceList(cubeFaces())})}), square})},
      {"a face list before the vertex list",
       file({cube, object("Reversed", {chunk(0x4100, {faceList(squareFaces()), vertexList(stray)})}), square})},
      {"an object with no name terminator inside it",
       file({cube, chunk(0x4000, {Bytes{'a', 'b', 'c'}}), square})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectTwoObjects(readImage(c.image));
  }
}

TEST(Read3ds, EnteredChunksWithLengthZeroStillRead) {
  auto zeroed = [](Bytes c) { return withLength(std::move(c), 0); };
  // Each object written flat: header, name, mesh header, vertex list, face
  // list, every entered chunk with length 0.
  auto flatObject = [&](const std::string& name, const std::vector<Vec3>& v, const std::vector<FaceRecord>& f) {
    Bytes objectHeader = zeroed(chunk(0x4000));
    Bytes meshHeader = zeroed(chunk(0x4100));
    return cat({objectHeader, text(name), meshHeader, zeroed(vertexList(v)), zeroed(faceList(f))});
  };
  Bytes version;
  put32(version, 3);
  Bytes body = cat({chunk(0x0002, {version}), zeroed(chunk(0x3D3D)), flatObject("Cube", cubeVertices(), cubeFaces()),
                    flatObject("Square", squareVertices(), squareFaces())});
  Bytes image = chunk(0x4D4D, {body});
  expectTwoObjects(readImage(image));
}

TEST(Read3ds, ChunkThatCannotBeSteppedOverEndsTheWalk) {
  const Bytes cube = meshObject("Cube", cubeVertices(), cubeFaces());
  const Bytes square = meshObject("Square", squareVertices(), squareFaces());
  for (uint32_t length : {0u, 1u, 5u, 0xFFFFFFFFu, 1000u}) {
    SCOPED_TRACE(length);
    // Stepped over at the object level, between the two objects.
    MeshImage m = readImage(file({cube, withLength(materialBlock(), length), square}));
    ASSERT_TRUE(m.counts.accepted);
    EXPECT_EQ(m.positions, points(cubeVertices()));
    EXPECT_EQ(m.faces, triangles(cubeFaces()));
    // Stepped over before the editor chunk is found: nothing at all.
    Bytes version;
    put32(version, 3);
    Bytes image = chunk(0x4D4D, {withLength(chunk(0x0002, {version}), length), chunk(0x3D3D, {cube})});
    m = readImage(image);
    ASSERT_TRUE(m.counts.accepted);
    EXPECT_EQ(m.counts.vertices, 0);
    EXPECT_EQ(m.counts.faces, 0);
  }
  // A step of 5 would land inside the header, where the last length byte and
  // the following bytes spell an object: it must not be taken.
  Bytes hidden = meshObject("Hidden", cubeVertices(100.0f), cubeFaces());
  ASSERT_EQ(hidden[0], 0x00);
  Bytes trap = cat({Bytes{0xFF, 0xAF, 5, 0, 0, 0}, Bytes(hidden.begin() + 1, hidden.end())});
  MeshImage m = readImage(file({cube, trap, square}));
  ASSERT_TRUE(m.counts.accepted);
  EXPECT_EQ(m.positions, points(cubeVertices()));
}

TEST(Read3ds, CountsWhoseRecordsPassTheEndReject) {
  // The count claims more records than the file holds; the main-chunk length
  // is the true file size, so only the count is wrong.
  Bytes vertexShort = file({meshObject("Cube", cubeVertices(), cubeFaces()),
                            object("Square", {chunk(0x4100, {vertexList(squareVertices(), 0xFFFF)})})});
  Bytes faceShort = file({meshObject("Cube", cubeVertices(), cubeFaces()),
                          object("Square", {chunk(0x4100, {vertexList(squareVertices()),
                                                           faceList(squareFaces(), {}, 3)})})});
  // Exactly at the end is fine.
  Bytes faceExact = file({meshObject("Cube", cubeVertices(), cubeFaces()),
                          object("Square", {chunk(0x4100, {vertexList(squareVertices()), faceList(squareFaces())})})});
  EXPECT_FALSE(readImage(vertexShort).counts.accepted);
  EXPECT_FALSE(readImage(faceShort).counts.accepted);
  expectTwoObjects(readImage(faceExact));
}

TEST(Read3ds, FaceIndexAtOrAboveTheObjectsVertexCountRejects) {
  const Bytes cube = meshObject("Cube", cubeVertices(), cubeFaces());
  struct Case {
    FaceRecord face;
    bool accepted;
  } cases[] = {
      {{0, 1, 3, 0}, true}, {{4, 1, 2, 0}, false}, {{0, 4, 2, 0}, false},
      {{0, 1, 4, 0}, false}, {{0, 1, 0xFFFF, 0}, false}, {{3, 3, 3, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face.a << " " << c.face.b << " " << c.face.c);
    // The square has 4 vertices; the cube before it has 8, which must not
    // count towards the square's limit.
    MeshImage m = readImage(file({cube, meshObject("Square", squareVertices(), {c.face})}));
    EXPECT_EQ(m.counts.accepted, c.accepted);
  }
}

TEST(Read3ds, EmptyAndTinyImages) {
  EXPECT_FALSE(scan3dsCounts(nullptr, 0).accepted);
  Mesh3dsRead read = read3dsMesh(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(read.vertices, 0);
  EXPECT_EQ(read.faces, 0);
  for (Bytes tiny : {Bytes{0x4D}, Bytes{0x4D, 0x4D}, Bytes{0x4D, 0x4D, 5, 0, 0}, Bytes{0x4D, 0x4D, 6, 0, 0, 0}}) {
    SCOPED_TRACE(tiny.size());
    MeshImage m = readImage(tiny);
    if (m.counts.accepted) {
      // Only a bare main chunk of 6 bytes is a 3DS file, and an empty one.
      EXPECT_EQ(tiny.size(), 6u);
      EXPECT_EQ(m.counts.vertices, 0);
    }
    read = read3dsMesh(tiny.data(), tiny.size(), nullptr, nullptr);
    EXPECT_EQ(read.vertices, 0);
  }
}

// Every face index the reader writes names a vertex it wrote.
void expectValidIndices(const std::vector<Face>& faces, int32_t faceTotal, int32_t vertexTotal) {
  for (int32_t f = 0; f < faceTotal; f++) {
    for (int32_t i : {faces[f].a, faces[f].b, faces[f].c}) {
      ASSERT_GE(i, 0);
      ASSERT_LT(i, vertexTotal);
    }
  }
}

Bytes richFile() {
  return file({chunk(0x3D3E, {Bytes{3, 0, 0, 0}}), materialBlock(), lightObject("Light01"),
               meshObject("Cube", cubeVertices(), cubeFaces()), cameraObject("Camera01"),
               meshObject("Square", squareVertices(), squareFaces())},
              {chunk(0xB000, {chunk(0xB00A, {Bytes{5, 0}, text("SCENE"), Bytes{100, 0, 0, 0}})})});
}

TEST(Read3ds, TruncatedAtEveryByteRejectsOrReads) {
  const Bytes whole = richFile();
  expectTwoObjects(readImage(whole));
  for (size_t length = 0; length < whole.size(); length++) {
    SCOPED_TRACE(length);
    Bytes prefix(whole.begin(), whole.begin() + (ptrdiff_t)length);
    // As cut: the main-chunk length no longer matches.
    EXPECT_FALSE(scan3dsCounts(prefix.data(), prefix.size()).accepted);
    // The reading pass on the cut image stops at its end.
    std::vector<Vec3> positions(12);
    std::vector<Face> faces(14);
    Mesh3dsRead read = read3dsMesh(prefix.data(), prefix.size(), positions.data(), faces.data());
    EXPECT_LE(read.vertices, 12);
    EXPECT_LE(read.faces, 14);
    expectValidIndices(faces, read.faces, read.vertices);
    // With the main-chunk length made to match, the walk itself meets the cut.
    if (length >= 6) {
      Bytes patched = withLength(prefix, (uint32_t)length);
      MeshImage m = readImage(patched);
      if (m.counts.accepted) {
        EXPECT_LE(m.counts.vertices, 12);
        EXPECT_LE(m.counts.faces, 14);
        for (const Triangle& t : m.faces)
          for (int32_t i : t) ASSERT_LT(i, m.counts.vertices);
      }
    }
  }
}

TEST(Read3ds, RandomAndDamagedImagesRejectOrRead) {
  std::mt19937 random(20240611);
  const Bytes whole = richFile();
  int damagedAccepted = 0;
  for (int round = 0; round < 4000; round++) {
    Bytes image;
    if (round % 2 == 0) {
      // Random bytes, half of them behind a main-chunk header that fits.
      image.resize(random() % 600);
      for (uint8_t& b : image) b = (uint8_t)random();
      if (round % 4 == 0 && image.size() >= 6) image = withLength(cat({Bytes{0x4D, 0x4D}, Bytes(image.begin() + 2, image.end())}), (uint32_t)image.size());
    } else {
      // The valid file with a few bytes changed, its size kept.
      image = whole;
      int changes = 1 + (int)(random() % 4);
      for (int c = 0; c < changes; c++) image[6 + random() % (image.size() - 6)] = (uint8_t)random();
    }
    SCOPED_TRACE(round);
    MeshImage m = readImage(image);
    if (m.counts.accepted) {
      if (round % 2 == 1) damagedAccepted++;
      for (const Triangle& t : m.faces)
        for (int32_t i : t) ASSERT_LT(i, m.counts.vertices);
    }
  }
  // The damaged copies mostly still read.
  EXPECT_GT(damagedAccepted, 500);
}

// ---------------------------------------------------------------- model files

// An independent reading of a 3DS file as a chunk tree: every chunk is
// entered or skipped by its own length; each 0x4000 object's 0x4100 mesh
// gives its 0x4110 vertices and 0x4120 faces when it has both.
struct TreeMesh {
  bool wellFormed = true;
  std::vector<Point> positions;
  std::vector<Triangle> faces;
};

uint16_t get16(const Bytes& d, size_t p) { return (uint16_t)(d[p] | (d[p + 1] << 8)); }
uint32_t get32(const Bytes& d, size_t p) { return get16(d, p) | ((uint32_t)get16(d, p + 2) << 16); }
float getFloat(const Bytes& d, size_t p) {
  uint32_t bits = get32(d, p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void parseChildren(const Bytes& d, size_t begin, size_t end, TreeMesh& out);

void parseMesh(const Bytes& d, size_t begin, size_t end, TreeMesh& out) {
  std::vector<Point> vertices;
  std::vector<Triangle> faces;
  bool haveVertices = false, haveFaces = false;
  for (size_t p = begin; p + 6 <= end;) {
    uint16_t id = get16(d, p);
    uint32_t length = get32(d, p + 2);
    if (length < 6 || length > end - p) {
      out.wellFormed = false;
      return;
    }
    if (id == 0x4110 && !haveVertices) {
      haveVertices = true;
      uint16_t n = get16(d, p + 6);
      for (size_t i = 0; i < n; i++) {
        size_t r = p + 8 + 12 * i;
        vertices.push_back({getFloat(d, r), getFloat(d, r + 4), getFloat(d, r + 8)});
      }
    }
    if (id == 0x4120 && !haveFaces) {
      haveFaces = true;
      uint16_t m = get16(d, p + 6);
      for (size_t i = 0; i < m; i++) {
        size_t r = p + 8 + 8 * i;
        faces.push_back({get16(d, r), get16(d, r + 2), get16(d, r + 4)});
      }
    }
    p += length;
  }
  if (!haveVertices || !haveFaces) return;
  int32_t base = (int32_t)out.positions.size();
  out.positions.insert(out.positions.end(), vertices.begin(), vertices.end());
  for (Triangle t : faces) out.faces.push_back({base + t[0], base + t[1], base + t[2]});
}

void parseChildren(const Bytes& d, size_t begin, size_t end, TreeMesh& out) {
  for (size_t p = begin; p + 6 <= end;) {
    uint16_t id = get16(d, p);
    uint32_t length = get32(d, p + 2);
    if (length < 6 || length > end - p) {
      out.wellFormed = false;
      return;
    }
    if (id == 0x3D3D) parseChildren(d, p + 6, p + length, out);
    if (id == 0x4000) {
      size_t q = p + 6;
      while (q < p + length && d[q] != 0) q++;
      // Only the first mesh of an object counts.
      for (size_t c = q + 1; c + 6 <= p + length;) {
        uint32_t childLength = get32(d, c + 2);
        if (childLength < 6 || childLength > p + length - c) {
          out.wellFormed = false;
          return;
        }
        if (get16(d, c) == 0x4100) {
          parseMesh(d, c + 6, c + childLength, out);
          break;
        }
        c += childLength;
      }
    }
    p += length;
  }
}

TreeMesh parseTree(const Bytes& d) {
  TreeMesh out;
  if (d.size() < 6 || get16(d, 0) != 0x4D4D || get32(d, 2) != d.size()) {
    out.wellFormed = false;
    return out;
  }
  parseChildren(d, 6, d.size(), out);
  return out;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& dir, const std::string& ext) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string e = entry.path().extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (entry.is_regular_file() && e == ext) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void expectAgreesWithTree(const std::filesystem::path& path) {
  SCOPED_TRACE(path.string());
  Bytes d = readFile(path);
  TreeMesh tree = parseTree(d);
  ASSERT_TRUE(tree.wellFormed);
  MeshImage m = readImage(d);
  ASSERT_TRUE(m.counts.accepted);
  EXPECT_EQ(m.counts.vertices, (int32_t)tree.positions.size());
  EXPECT_EQ(m.counts.faces, (int32_t)tree.faces.size());
  EXPECT_EQ(m.positions, tree.positions);
  EXPECT_EQ(m.faces, tree.faces);
}

TEST(Read3ds, AgreesWithATreeParserOnModelFiles) {
  const std::filesystem::path dir = "/usr/share/assimp/models/3DS";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << dir << " is not installed";
  auto files = filesWithExtension(dir, ".3ds");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) expectAgreesWithTree(path);
}

TEST(Read3ds, SampleFilesReadWithTheirCounts) {
  const std::filesystem::path dir = std::filesystem::path(sourceDir) / "samples";
  struct Case {
    const char* name;
    int32_t vertices, faces;
  } cases[] = {
      {"torus.3ds", 2048, 4096},
      {"sphere.3ds", 1106, 2208},
      {"box_and_dome.3ds", 801 + 289, 1536 + 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAgreesWithTree(dir / c.name);
    MeshImage m = readImage(readFile(dir / c.name));
    EXPECT_EQ(m.counts.vertices, c.vertices);
    EXPECT_EQ(m.counts.faces, c.faces);
  }
  // The box's top rim and the dome's rim are the same 64 positions.
  MeshImage m = readImage(readFile(dir / "box_and_dome.3ds"));
  std::vector<Point> sorted = m.positions;
  std::sort(sorted.begin(), sorted.end());
  size_t distinct = (size_t)(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
  EXPECT_EQ(distinct, m.positions.size() - 64);
}

}  // namespace
