// ASC scan, shared by the counting and the reading pass.
//
// To scan for a marker is to advance one byte at a time, starting at the byte
// after the current position, until the bytes there equal the marker; the
// position is then the marker's first byte. Every scan and every move to a
// digit is bounded by the end of the data and fails there, which ends the
// walk with the file rejected.
#include "core/progress.h"
#include "mesh/read_asc.h"

#include <cstring>
#include <limits>

namespace {

constexpr size_t notFound = std::numeric_limits<size_t>::max();
constexpr int maxIntegerDigits = 9;
constexpr int maxFractionDigits = 7;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

struct Text {
  const uint8_t* data;
  size_t size;
};

// The first position at or after `from` where the marker lies wholly inside
// the data.
size_t findMarkerFrom(const Text& text, size_t from, const char* marker) {
  size_t length = std::strlen(marker);
  if (from == notFound || length > text.size) return notFound;
  for (size_t p = from; p <= text.size - length; ++p) {
    if (std::memcmp(text.data + p, marker, length) == 0) return p;
  }
  return notFound;
}

// Scans for the marker from the byte after `position`.
size_t scanFor(const Text& text, size_t position, const char* marker) {
  return position == notFound ? notFound : findMarkerFrom(text, position + 1, marker);
}

size_t firstDigitFrom(const Text& text, size_t from) {
  for (size_t p = from; p < text.size; ++p) {
    if (isDigit(text.data[p])) return p;
  }
  return notFound;
}

size_t lastDigitOfRun(const Text& text, size_t first) {
  size_t p = first;
  while (p + 1 < text.size && isDigit(text.data[p + 1])) ++p;
  return p;
}

// The value of the digit run ending at `lastDigit`: its digits times 1, 10,
// 100, ... from the right, at most 9 of them.
int32_t parseAscInteger(const Text& text, size_t lastDigit) {
  int32_t value = 0;
  int32_t weight = 1;
  size_t p = lastDigit;
  for (int n = 0; n < maxIntegerDigits && isDigit(text.data[p]); ++n) {
    value += (text.data[p] - '0') * weight;
    weight *= 10;
    if (p == 0) break;
    --p;
  }
  return value;
}

// Moves from `from` to the next digit run and reads it. False when there is
// none before the end, or the run is too long to be a count or an index.
bool readDigitRun(const Text& text, size_t from, size_t* lastDigit, int32_t* value) {
  size_t first = firstDigitFrom(text, from);
  if (first == notFound) return false;
  size_t last = lastDigitOfRun(text, first);
  if (last - first + 1 > (size_t)maxIntegerDigits) return false;
  *lastDigit = last;
  *value = parseAscInteger(text, last);
  return true;
}

// An optional "-", integer digits, and optionally "." with at most 7 fraction
// digits used; summed in extended precision and rounded once to float32.
float parseAscFloat(const Text& text, size_t start) {
  size_t p = start;
  bool negative = false;
  if (text.data[p] == '-') {
    negative = true;
    ++p;
  }
  long double value = 0.0L;
  while (p < text.size && isDigit(text.data[p])) {
    value = value * 10.0L + (long double)(text.data[p] - '0');
    ++p;
  }
  if (p < text.size && text.data[p] == '.') {
    ++p;
    long double scale = 1.0L;
    for (int k = 1; k <= maxFractionDigits && p < text.size && isDigit(text.data[p]); ++k, ++p) {
      scale *= 10.0L;
      value += (long double)(text.data[p] - '0') / scale;
    }
  }
  if (negative) value = -value;
  return (float)value;
}

size_t firstNumberByteFrom(const Text& text, size_t from) {
  for (size_t p = from; p < text.size; ++p) {
    uint8_t c = text.data[p];
    if (c == '.' || c == '-' || isDigit(c)) return p;
  }
  return notFound;
}

struct AscHeader {
  int32_t vertices;
  int32_t faces;
  size_t faceCountLastDigit;
};

// The count line: "Vertices", the first digit run from the second byte after
// it; "Face", the first digit run from the byte after the "s" that follows.
bool readCounts(const Text& text, AscHeader* header) {
  size_t vertices = findMarkerFrom(text, 0, "Vertices");
  if (vertices == notFound) return false;
  size_t vertexLast = 0;
  if (!readDigitRun(text, vertices + 8 + 1, &vertexLast, &header->vertices)) return false;
  size_t face = scanFor(text, vertexLast, "Face");
  if (face == notFound) return false;
  return readDigitRun(text, face + 5, &header->faceCountLastDigit, &header->faces);
}

// Walks the whole first object. With non-null destinations the records are
// stored as they are read.
bool walkAsc(const Text& text, Vec3* positions, Face* faces, AscHeader* header) {
  if (!readCounts(text, header)) return false;

  size_t position = scanFor(text, header->faceCountLastDigit, "Vert");  // the vertex-list heading
  static const char* const letters[3] = {"X", "Y", "Z"};
  ProgressCounter counter;
  for (int32_t i = 0; i < header->vertices; ++i) {
    if (counter.tick()) return false;  // asked to stop: the load is dropped
    position = scanFor(text, position, "Vert");
    float coordinates[3];
    for (int axis = 0; axis < 3; ++axis) {
      position = scanFor(text, position, letters[axis]);
      if (position == notFound) return false;
      position = firstNumberByteFrom(text, position + 1);
      if (position == notFound) return false;
      coordinates[axis] = parseAscFloat(text, position);
    }
    if (positions) positions[i] = Vec3{coordinates[0], coordinates[1], coordinates[2]};
  }

  position = scanFor(text, position, "Face");  // the face-list heading
  for (int32_t f = 0; f < header->faces; ++f) {
    if (counter.tick()) return false;
    position = scanFor(text, position, "Face");
    if (position == notFound) return false;
    // The face's own number is passed over; the corners follow it.
    size_t numberFirst = firstDigitFrom(text, position);
    if (numberFirst == notFound) return false;
    size_t from = lastDigitOfRun(text, numberFirst) + 2;
    int32_t corners[3];
    for (int k = 0; k < 3; ++k) {
      size_t last = 0;
      if (!readDigitRun(text, from, &last, &corners[k])) return false;
      if (corners[k] >= header->vertices) return false;
      from = last + 3;
      position = last;
    }
    if (faces) faces[f] = Face{corners[0], corners[1], corners[2]};
  }
  return true;
}

}  // namespace

AscCounts scanAscCounts(const uint8_t* data, size_t size) {
  AscHeader header{};
  if (data == nullptr || !walkAsc(Text{data, size}, nullptr, nullptr, &header)) return AscCounts{false, 0, 0};
  return AscCounts{true, header.vertices, header.faces};
}

bool readAscMesh(const uint8_t* data, size_t size, Vec3* positions, Face* faces) {
  AscHeader header{};
  return data != nullptr && walkAsc(Text{data, size}, positions, faces, &header);
}
