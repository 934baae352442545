// ASC reader: the text export format (a count line, a vertex list, a face
// list). Nothing is parsed by lines or fields; the bytes are scanned for the
// markers "Vertices", "Vert", "Face", "X", "Y", "Z" (case-sensitive) and for
// runs of digits, so any text between the numbers is ignored. Only the first
// mesh object of the file is read.
//
// Counts and face indices are digit runs of at most 9 digits. Coordinates
// are an optional "-", digits, and optionally "." and digits of which at most
// 7 are used; there is no exponent and no "+". They are summed in extended
// precision and rounded once to float32.
//
// Both passes make the same scan and never look outside the `size` bytes:
//  - A scan that reaches the end of the data before its marker, digit or
//    number is found makes the file unreadable.
//  - A count or face index of 10 or more digits, and a face index at or
//    above the vertex count, make it unreadable.
// scanAscCounts runs the whole scan without storing anything, so a file it
// accepts is read by readAscMesh without failure, and counts larger than the
// records the data holds are rejected before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/mesh_store.h"

struct AscCounts {
  bool accepted;     // false: the text cannot be read as a mesh
  int32_t vertices;  // the counts of the first object (0 when rejected)
  int32_t faces;
};

// Counting pass: the counts from the count line, after checking that all the
// records they announce can be read.
AscCounts scanAscCounts(const uint8_t* data, size_t size);

// Reading pass: finds the counts again and fills that many records of
// `positions` and `faces`, which must have room for the counts scanAscCounts
// gave for these bytes. False when the text cannot be read (never after
// scanAscCounts accepted the same bytes); the destinations may then be
// partly written.
bool readAscMesh(const uint8_t* data, size_t size, Vec3* positions, Face* faces);
