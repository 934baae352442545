// The ASC reader: a typical export with text between the records, the
// coordinate syntax (no exponent, at most 7 fraction digits), first object
// only, and the rejections: missing markers and numbers, long digit runs,
// indices beyond the vertices, and every truncation of a file, each read from
// an exactly-sized heap copy so an overread shows under the address sanitizer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/read_asc.h"

namespace {

struct AscImage {
  AscCounts counts{};
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// Both passes over an exactly-sized heap copy of the text; the reading pass
// fills arrays of exactly the scanned sizes and must agree with the scan.
AscImage readText(const std::string& text) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  AscImage out;
  out.counts = scanAscCounts(copy.get(), text.size());
  if (!out.counts.accepted) {
    EXPECT_EQ(out.counts.vertices, 0);
    EXPECT_EQ(out.counts.faces, 0);
    return out;
  }
  out.positions.resize(out.counts.vertices);
  out.faces.resize(out.counts.faces);
  EXPECT_TRUE(readAscMesh(copy.get(), text.size(), out.positions.data(), out.faces.data()));
  return out;
}

const char* const crlf = "\r\n";

std::string countLine(int vertices, int faces) {
  return "Tri-mesh, Vertices:  " + std::to_string(vertices) + " Faces:  " + std::to_string(faces) + " \r\n";
}
std::string vertexLine(int i, const std::string& x, const std::string& y, const std::string& z) {
  return "Vertex  " + std::to_string(i) + ":  X:  " + x + " Y:  " + y + " Z:  " + z + crlf;
}
std::string faceLine(int f, int a, int b, int c) {
  return "Face " + std::to_string(f) + ":    A: " + std::to_string(a) + "  B:  " + std::to_string(b) +
         " C: " + std::to_string(c) + "  AB:1 BC:1 CA:1  \r\n";
}

// A hand-made export: three vertices, one face, with mapping, smoothing and
// material lines where modelling packages put them.
std::string triangleText() {
  return std::string("Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n") +
         "Named Object: \"Triangle07\"\r\n" + countLine(3, 1) + "Mapped\r\nVertex list:\r\n" +
         "Vertex 0:  X:-1.5     Y:0.25     Z:2     U:0.5 V:0.25\r\n" +
         "Vertex 1:  X:3     Y:-4.75     Z:0.0625     U:1 V:0\r\n" +
         "Vertex 2:  X:100     Y:200     Z:-300\r\n" + "Face list:\r\n" +
         "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n" + "Material:\"r255g255b255a0\"\r\n" + "Smoothing:  1\r\n";
}

void expectVertex(const Vec3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void expectFace(const Face& f, int32_t a, int32_t b, int32_t c) {
  EXPECT_EQ(f.a, a);
  EXPECT_EQ(f.b, b);
  EXPECT_EQ(f.c, c);
}

TEST(ReadAsc, ExportWithTextBetweenTheRecords) {
  AscImage image = readText(triangleText());
  ASSERT_TRUE(image.counts.accepted);
  ASSERT_EQ(image.counts.vertices, 3);
  ASSERT_EQ(image.counts.faces, 1);
  expectVertex(image.positions[0], -1.5f, 0.25f, 2.0f);
  expectVertex(image.positions[1], 3.0f, -4.75f, 0.0625f);
  expectVertex(image.positions[2], 100.0f, 200.0f, -300.0f);
  expectFace(image.faces[0], 0, 1, 2);
}

TEST(ReadAsc, CoordinateSyntax) {
  struct Case {
    const char* written;
    float value;
  };
  const Case cases[] = {
      {".5", 0.5f},
      {"-0.125", -0.125f},
      {"-.75", -0.75f},
      {"12", 12.0f},
      {"7.", 7.0f},
      {"-0.0", -0.0f},
      // Only 7 fraction digits: 3.1415926, not the float nearest 3.14159265.
      {"3.14159265", (float)3.1415926L},
      {"0.00000019", (float)0.0000001L},
      // No exponent: the number ends at the "e".
      {"1e-05", 1.0f},
      {"2.5E+3", 2.5f},
      // No "+": the number starts at the first digit after it.
      {"+8", 8.0f},
      {"123456789012", 123456789012.0f},
      // Summed in extended precision, rounded once: 0.1 + 0.02 + ... is the
      // float nearest 0.1234567, not a sum of float or double steps.
      {"0.1234567", (float)0.1234567L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string text = countLine(1, 0) + "Vertex list:\r\n" + vertexLine(0, c.written, "2", "-3") + "Face list:\r\n";
    AscImage image = readText(text);
    ASSERT_TRUE(image.counts.accepted);
    ASSERT_EQ(image.counts.vertices, 1);
    EXPECT_EQ(image.positions[0].x, c.value);
    EXPECT_EQ(std::signbit(image.positions[0].x), std::signbit(c.value));
    EXPECT_EQ(image.positions[0].y, 2.0f);
    EXPECT_EQ(image.positions[0].z, -3.0f);
  }
}

TEST(ReadAsc, OnlyTheFirstObjectIsRead) {
  std::string first = "Named Object: \"A\"\r\n" + countLine(3, 1) + "Vertex list:\r\n" + vertexLine(0, "1", "2", "3") +
                      vertexLine(1, "4", "5", "6") + vertexLine(2, "7", "8", "9") + "Face list:\r\n" +
                      faceLine(0, 2, 1, 0);
  std::string second = "Named Object: \"B\"\r\n" + countLine(4, 2) + "Vertex list:\r\n" +
                       vertexLine(0, "-1", "-2", "-3") + vertexLine(1, "-4", "-5", "-6") +
                       vertexLine(2, "-7", "-8", "-9") + vertexLine(3, "0", "0", "0") + "Face list:\r\n" +
                       faceLine(0, 0, 1, 2) + faceLine(1, 3, 2, 1);
  AscImage image = readText(first + second);
  ASSERT_TRUE(image.counts.accepted);
  ASSERT_EQ(image.counts.vertices, 3);
  ASSERT_EQ(image.counts.faces, 1);
  expectVertex(image.positions[2], 7, 8, 9);
  expectFace(image.faces[0], 2, 1, 0);
}

TEST(ReadAsc, RejectsUnreadableText) {
  const std::string vertices = "Vertex list:\r\n" + vertexLine(0, "1", "2", "3") + vertexLine(1, "4", "5", "6") +
                               vertexLine(2, "7", "8", "9");
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no count line", "Vertex list:\r\n" + vertexLine(0, "1", "2", "3")},
      {"marker case differs", "Tri-mesh, vertices:  3 faces:  1\r\n" + vertices + faceLine(0, 0, 1, 2)},
      {"no vertex count", "Tri-mesh, Vertices: none"},
      {"no face count", "Tri-mesh, Vertices:  3 Faces: none\r\n"},
      {"10-digit vertex count", "Tri-mesh, Vertices:  1000000003 Faces:  1\r\n" + vertices + faceLine(0, 0, 1, 2)},
      {"10-digit face count", "Tri-mesh, Vertices:  3 Faces:  1000000001\r\n" + vertices + faceLine(0, 0, 1, 2)},
      {"more vertices announced than listed", countLine(4, 1) + vertices + "Face list:\r\n" + faceLine(0, 0, 1, 2)},
      {"a vertex without Z", countLine(1, 0) + "Vertex list:\r\nVertex  0:  X:  1 Y:  2\r\nFace list:\r\n"},
      {"a coordinate letter without a number", countLine(1, 0) + "Vertex list:\r\nVertex  0:  X:  1 Y:  2 Z:"},
      {"more faces announced than listed", countLine(3, 2) + vertices + "Face list:\r\n" + faceLine(0, 0, 1, 2)},
      {"a face with two corners", countLine(3, 1) + vertices + "Face list:\r\nFace 0:    A: 0  B:  1\r\n"},
      {"a corner at the vertex count", countLine(3, 1) + vertices + "Face list:\r\n" + faceLine(0, 0, 3, 2)},
      {"a 10-digit corner",
       countLine(3, 1) + vertices + "Face list:\r\nFace 0:    A: 0  B:  0000000001 C: 2  AB:1 BC:1 CA:1  \r\n"},
      {"a huge count on a short text", "Vertices:  999999999 Faces:  999999999 Vert X1Y2Z3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(readText(c.text).counts.accepted);
  }
}

TEST(ReadAsc, NineDigitRunsAreRead) {
  // Leading zeros keep a 9-digit corner small enough to be valid.
  std::string text = countLine(3, 1) + "Vertex list:\r\n" + vertexLine(0, "1", "2", "3") +
                     vertexLine(1, "4", "5", "6") + vertexLine(2, "7", "8", "9") +
                     "Face list:\r\nFace 0:    A: 000000002  B:  0 C: 000000001  AB:1 BC:1 CA:1  \r\n";
  AscImage image = readText(text);
  ASSERT_TRUE(image.counts.accepted);
  expectFace(image.faces[0], 2, 0, 1);
}

TEST(ReadAsc, EveryTruncationBeforeTheLastCornerIsRejected) {
  std::string text = "Named Object: \"Object01\"\r\n" + countLine(3, 2) + "Vertex list: \r\n" +
                     vertexLine(0, "-1.5", "0.25", "2.0") + vertexLine(1, "3.0", "-4.75", "0.0625") +
                     vertexLine(2, "100.0", "200.0", "-300.0") + "Face list: \r\n" + faceLine(0, 0, 1, 2) +
                     "Material:\"r0g0b255a255\"\r\n" + faceLine(1, 2, 1, 0) + "Material:\"r0g0b255a255\"\r\n";
  // The last face's last corner is its "0" before "  AB:1".
  size_t lastCorner = text.rfind("0  AB:1");
  ASSERT_NE(lastCorner, std::string::npos);
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    AscImage image = readText(text.substr(0, length));
    EXPECT_EQ(image.counts.accepted, length > lastCorner);
    if (image.counts.accepted) {
      expectVertex(image.positions[0], -1.5f, 0.25f, 2.0f);
      expectFace(image.faces[1], 2, 1, 0);
    }
  }
}

}  // namespace
