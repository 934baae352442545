// STL reader, binary and ASCII. Every facet keeps its own three vertices in
// file order (vertex 3i + k is corner k of facet i), so coincident corners
// stay apart until a weld joins them.
//
// Binary: an 80-byte header, a uint32 facet count n, then n records of 50
// bytes (a normal, three corners of float32 x, y, z, a uint16 attribute),
// all little-endian; the file must hold 84 + 50n bytes (more is ignored).
// ASCII: "solid NAME", then per facet "facet normal ..", "outer loop",
// "vertex x y z" lines, "endloop", "endfacet", and "endsolid"; several
// solids may follow each other. A loop of more than three vertices becomes a
// fan of triangles on its own vertices. Normals are not read.
#include <cmath>
#include <cstring>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_text.h"

namespace {

constexpr size_t headerBytes = 84;
constexpr size_t facetBytes = 50;
// Vertex indices are int32: 3n must stay below 2^31.
constexpr uint64_t maxFacets = 715827882;

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A binary STL that starts with "solid", as some exporters write, is told
// from an ASCII one by its size rule, and then by a zero byte in the header
// or count (text has none).
bool looksAscii(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size && MeshText::isSpace((char)data[at])) ++at;
  if (size - at < 5 || std::memcmp(data + at, "solid", 5) != 0) return false;
  if (size >= headerBytes) {
    uint32_t n;
    std::memcpy(&n, data + 80, 4);
    if (headerBytes + (uint64_t)n * facetBytes == size) return false;
  }
  return std::memchr(data, 0, size < headerBytes ? size : headerBytes) == nullptr;
}

bool readBinary(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  if (size < headerBytes) {
    *reason = "STL binary files need at least 84 bytes, file has " + groupedDecimal(size);
    return false;
  }
  uint32_t n;
  std::memcpy(&n, data + 80, 4);
  const uint64_t needed = headerBytes + (uint64_t)n * facetBytes;
  if (needed > size) {
    *reason = "STL facet count " + groupedDecimal(n) + " needs " + groupedDecimal(needed) + " bytes, file has " +
              groupedDecimal(size);
    return false;
  }
  if (n > maxFacets) {
    *reason = "STL facet count " + groupedDecimal(n) + " is more than one mesh can hold";
    return false;
  }
  mesh->positions.resize((size_t)n * 3);
  mesh->faces.resize(n);
  const uint8_t* record = data + headerBytes;
  progressTotal(n);
  ProgressCounter counter(65536);
  for (uint32_t i = 0; i < n; ++i, record += facetBytes) {
    if (counter.tick()) return false;  // asked to stop: the load is dropped
    std::memcpy(&mesh->positions[(size_t)i * 3], record + 12, 36);
    for (int k = 0; k < 3; ++k) {
      if (!finite(mesh->positions[(size_t)i * 3 + k])) {
        *reason = "facet " + groupedDecimal(i + 1) + " has a coordinate that is not a finite number";
        return false;
      }
    }
    const int32_t first = (int32_t)(i * 3);
    mesh->faces[i] = Face{first, first + 1, first + 2};
  }
  return true;
}

bool readAscii(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  MeshText text{(const char*)data, (const char*)data + size};
  bool inFacet = false;
  size_t facetStart = 0;
  auto fail = [&](const std::string& what) {
    *reason = lineReason(text.line, what);
    return false;
  };
  for (; text.at < text.end; text.nextLine()) {
    const std::string word = text.word();
    if (word.empty() || word == "solid" || word == "endsolid" || word == "outer" || word == "endloop") continue;
    if (word == "facet") {
      if (inFacet) return fail("'facet' before the previous facet's 'endfacet'");
      inFacet = true;
      facetStart = mesh->positions.size();
    } else if (word == "vertex") {
      if (!inFacet) return fail("'vertex' outside a facet");
      double v[3];
      for (double& c : v)
        if (!text.number(&c)) return fail("'vertex' wants three numbers");
      const Vec3 p{(float)v[0], (float)v[1], (float)v[2]};
      if (!finite(p)) return fail("a coordinate that is not a finite number");
      if (mesh->positions.size() >= maxFacets * 3) return fail("more vertices than one mesh can hold");
      mesh->positions.push_back(p);
    } else if (word == "endfacet") {
      if (!inFacet) return fail("'endfacet' outside a facet");
      const size_t corners = mesh->positions.size() - facetStart;
      if (corners < 3) return fail("a facet of " + std::to_string(corners) + " vertices");
      for (size_t k = 1; k + 1 < corners; ++k)
        mesh->faces.push_back(Face{(int32_t)facetStart, (int32_t)(facetStart + k), (int32_t)(facetStart + k + 1)});
      inFacet = false;
    } else {
      std::string what(1, '\'');
      what += word.substr(0, 40);
      what += "' where an ASCII STL keyword belongs";
      return fail(what);
    }
  }
  if (inFacet) return fail("the file ends inside a facet");
  return true;
}

}  // namespace

bool readStlMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  mesh->positions.clear();
  mesh->faces.clear();
  return looksAscii(data, size) ? readAscii(data, size, mesh, reason) : readBinary(data, size, mesh, reason);
}
