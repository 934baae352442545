// Telling a mesh file's format from its bytes and its name.
#include "mesh/mesh_format.h"

#include <cstring>
#include <strings.h>

namespace {

// Tells a mesh file's format by trying signatures on its bytes, and turns to the file name only
// when none of them fits. The tests check the size before they read, so short or empty input just
// fails to match. Those for OFF, text STL and OBJ look at the first word after blanks and comment
// lines. Two looser content tests follow the name, and if they fail too the caller gets false with
// its kind unchanged.
bool startsWith(const uint8_t* data, size_t size, const char* text) {
  const size_t length = std::strlen(text);
  return size >= length && std::memcmp(data, text, length) == 0;
}

// Past leading spaces, line ends and '#' comment lines.
size_t firstWordAt(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    if (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n') {
      ++at;
    } else if (data[at] == '#') {
      while (at < size && data[at] != '\n') ++at;
    } else {
      break;
    }
  }
  return at;
}

bool plyMagic(const uint8_t* data, size_t size) {
  return startsWith(data, size, "ply\n") || startsWith(data, size, "ply\r\n");
}

bool offMagic(const uint8_t* data, size_t size) {
  const size_t at = firstWordAt(data, size);
  size_t end = at;
  while (end < size && end - at < 16 && data[end] > ' ') ++end;
  const std::string word((const char*)data + at, end - at);
  // Prefix letters may stand before OFF, so COFF and STCNOFF pass, while OFFSET fails on its
  // ending.
  return word.size() >= 3 && word.size() <= 7 && word.compare(word.size() - 3, 3, "OFF") == 0 &&
         word.find_first_not_of("STCNOF") == std::string::npos;
}

uint32_t little32(const uint8_t* at) { return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24; }

// Bytes 2 to 5 hold the main chunk's length, which here must equal the whole file's size.
bool exact3ds(const uint8_t* data, size_t size) { return size >= 6 && data[0] == 0x4D && data[1] == 0x4D && little32(data + 2) == size; }

bool binaryStlSize(const uint8_t* data, size_t size) {
  // An 80-byte header and a 4-byte count precede 50 bytes per triangle, so 12 triangles make 684
  // bytes. The 64-bit product can't wrap.
  return size >= 84 && 84 + 50 * (uint64_t)little32(data + 80) == size;
}

bool asciiStl(const uint8_t* data, size_t size) {
  const size_t at = firstWordAt(data, size);
  if (!startsWith(data + at, size - at, "solid")) return false;
  // The word solid isn't enough: facet or endsolid must also appear within 4096 bytes of its
  // start.
  const size_t look = size - at < 4096 ? size - at : 4096;
  for (size_t p = at + 5; p + 5 <= at + look; ++p)
    if (std::memcmp(data + p, "facet", 5) == 0 || (p + 8 <= at + look && std::memcmp(data + p, "endsolid", 8) == 0))
      return true;
  return false;
}

bool objStatements(const uint8_t* data, size_t size) {
  const size_t at = firstWordAt(data, size);
  if (at >= size) return false;
  // The trailing space keeps a longer word such as vertex from matching v.
  for (const char* statement : {"v ", "vn ", "vt ", "f ", "o ", "g ", "s ", "mtllib ", "usemtl "})
    if (startsWith(data + at, size - at, statement)) return true;
  return false;
}

bool ascCountLine(const uint8_t* data, size_t size) {
  const size_t look = size < 4096 ? size : 4096;
  for (size_t p = 0; p + 8 <= look; ++p)
    if (std::memcmp(data + p, "Vertices", 8) == 0) return true;
  return false;
}

}  // namespace

bool meshFileKindOfName(const char* path, MeshFileKind* kind) {
  if (!path) return false;
  const char* slash = std::strrchr(path, '/');
  // Searching from the last slash keeps a dot in a directory name from counting: dir.stl/mesh has
  // no extension.
  const char* dot = std::strrchr(slash ? slash : path, '.');
  if (!dot) return false;
  static const struct {
    const char* extension;
    MeshFileKind kind;
  } extensions[] = {{".3ds", threeDs}, {".asc", asc}, {".stl", stl}, {".obj", obj}, {".ply", ply}, {".off", off}};
  for (const auto& e : extensions) {
    if (strcasecmp(dot, e.extension) == 0) {
      *kind = e.kind;
      return true;
    }
  }
  return false;
}

bool meshFileKindOf(const uint8_t* data, size_t size, const char* path, MeshFileKind* kind) {
  // Content outranks the name, so a binary STL named .obj is still taken as STL. After the name,
  // the 3DS marker is enough without a matching length.
  if (plyMagic(data, size)) *kind = ply;
  else if (offMagic(data, size)) *kind = off;
  else if (exact3ds(data, size)) *kind = threeDs;
  else if (binaryStlSize(data, size) || asciiStl(data, size)) *kind = stl;
  else if (objStatements(data, size)) *kind = obj;
  else if (meshFileKindOfName(path, kind)) return true;
  else if (size >= 2 && data[0] == 0x4D && data[1] == 0x4D) *kind = threeDs;
  else if (ascCountLine(data, size)) *kind = asc;
  else return false;
  return true;
}

// decodeImage puts this name before a reader's reason unless the reason already starts with it.
const char* meshFileKindName(MeshFileKind kind) {
  switch (kind) {
    case threeDs: return "3DS";
    case asc: return "ASC";
    case stl: return "STL";
    case obj: return "OBJ";
    case ply: return "PLY";
    case off: return "OFF";
  }
  return "?";
}
