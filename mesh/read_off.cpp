// OFF reader: the keyword line ("OFF", or with the prefixes ST, C, N of
// texture, colour and normal data: "COFF", "NOFF", "STCNOFF" ...), the
// counts "V F E" (on the keyword's line or the next), V vertex lines whose
// first three numbers are x y z (colours and normals after them are not
// read), and F face lines "n i1 .. in" (a colour may follow). '#' starts a
// comment; blank lines are skipped. The edge count is not used.
#include <cmath>
#include <limits>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_text.h"

namespace {

// The keyword with its optional prefixes, in their order.
bool offKeyword(const std::string& word) {
  size_t at = 0;
  if (word.compare(at, 2, "ST") == 0) at += 2;
  if (word.compare(at, 1, "C") == 0) at += 1;
  if (word.compare(at, 1, "N") == 0) at += 1;
  return word.compare(at, std::string::npos, "OFF") == 0;
}

}  // namespace

bool readOffMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  mesh->positions.clear();
  mesh->faces.clear();
  MeshText text{(const char*)data, (const char*)data + size};
  auto fail = [&](const std::string& what) {
    *reason = lineReason(text.line, what);
    return false;
  };
  text.skipBlank(true);
  const std::string keyword = text.word();
  if (!offKeyword(keyword)) {
    if (keyword.find("OFF") != std::string::npos) return fail("the OFF variant '" + keyword.substr(0, 20) + "' is not read");
    return fail("an OFF file starts with 'OFF'");
  }
  const char* afterKeyword = text.at;
  if (text.word() == "BINARY") return fail("binary OFF is not read");
  text.at = afterKeyword;
  if (text.atLineEnd()) {
    text.nextLine();
    text.skipBlank(true);
  }
  int64_t vertices, faces, edges;
  if (!text.integer(&vertices) || !text.integer(&faces) || vertices < 0 || faces < 0)
    return fail("the counts line 'V F E' wants two counts");
  if (vertices > std::numeric_limits<int32_t>::max())
    return fail("vertex count " + groupedDecimal((uint64_t)vertices) + " is more than one mesh can hold");
  text.integer(&edges);
  // Every vertex line takes at least 6 bytes ("0 0 0\n"), every face line 2.
  const uint64_t room = (uint64_t)(text.end - text.at);
  if ((uint64_t)vertices > room / 6 + 1)
    return fail("vertex count " + groupedDecimal((uint64_t)vertices) + " needs more than the " + groupedDecimal(room) +
                " bytes that follow");
  if ((uint64_t)faces > room / 2 + 1)
    return fail("face count " + groupedDecimal((uint64_t)faces) + " needs more than the " + groupedDecimal(room) +
                " bytes that follow");
  text.nextLine();

  mesh->positions.resize((size_t)vertices);
  progressTotal((uint64_t)vertices + (uint64_t)faces);
  ProgressCounter counter;
  for (int64_t i = 0; i < vertices; ++i) {
    if (counter.tick()) return false;  // asked to stop: the load is dropped
    text.skipBlank(true);
    if (text.at >= text.end)
      return fail("the file ends after " + groupedDecimal((uint64_t)i) + " of " + groupedDecimal((uint64_t)vertices) +
                  " vertices");
    double v[3];
    for (double& c : v)
      if (!text.number(&c)) return fail("a vertex line wants three numbers");
    const Vec3 p{(float)v[0], (float)v[1], (float)v[2]};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return fail("a coordinate that is not a finite number");
    mesh->positions[(size_t)i] = p;
    text.nextLine();
  }
  for (int64_t f = 0; f < faces; ++f) {
    if (counter.tick()) return false;
    text.skipBlank(true);
    if (text.at >= text.end)
      return fail("the file ends after " + groupedDecimal((uint64_t)f) + " of " + groupedDecimal((uint64_t)faces) +
                  " faces");
    int64_t n;
    if (!text.integer(&n) || n < 0) return fail("a face line starts with its vertex count");
    int32_t first = 0, previous = 0;
    for (int64_t k = 0; k < n; ++k) {
      int64_t index;
      if (!text.integer(&index)) return fail("a face of " + std::to_string(n) + " vertices lists fewer indices");
      if (index < 0 || index >= vertices)
        return fail("vertex index " + std::to_string(index) + " is outside the " + groupedDecimal((uint64_t)vertices) +
                    " vertices");
      if (k == 0) first = (int32_t)index;
      if (k >= 2) {
        if (mesh->faces.size() >= (size_t)std::numeric_limits<int32_t>::max())
          return fail("more faces than one mesh can hold");
        mesh->faces.push_back(Face{first, previous, (int32_t)index});
      }
      previous = (int32_t)index;
    }
    text.nextLine();
  }
  return true;
}
