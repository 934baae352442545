// Builds small 3DS images for the reader and loader tests: chunks with their
// lengths filled in, the mesh chunks, and whole files with the usual wrapping
// (version chunk, editor chunk).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"

namespace chunk3ds {

using Bytes = std::vector<uint8_t>;

struct FaceRecord {
  uint16_t a, b, c, flags;
};

inline void put16(Bytes& out, uint16_t v) {
  out.push_back((uint8_t)v);
  out.push_back((uint8_t)(v >> 8));
}
inline void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
}
inline void putFloat(Bytes& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts = {}) {
  Bytes body = cat(parts);
  Bytes out;
  put16(out, id);
  put32(out, (uint32_t)(6 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The same chunk with another length in its header.
inline Bytes withLength(Bytes c, uint32_t length) {
  for (int i = 0; i < 4; i++) c[2 + i] = (uint8_t)(length >> (8 * i));
  return c;
}

inline Bytes text(const std::string& s) {
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

inline Bytes vertexList(const std::vector<Vec3>& vertices, int countOverride = -1) {
  Bytes body;
  put16(body, (uint16_t)(countOverride >= 0 ? countOverride : (int)vertices.size()));
  for (const Vec3& v : vertices) {
    putFloat(body, v.x);
    putFloat(body, v.y);
    putFloat(body, v.z);
  }
  return chunk(0x4110, {body});
}

inline Bytes faceList(const std::vector<FaceRecord>& faces, std::initializer_list<Bytes> subChunks = {},
                      int countOverride = -1) {
  Bytes body;
  put16(body, (uint16_t)(countOverride >= 0 ? countOverride : (int)faces.size()));
  for (const FaceRecord& f : faces) {
    put16(body, f.a);
    put16(body, f.b);
    put16(body, f.c);
    put16(body, f.flags);
  }
  return chunk(0x4120, {body, cat(subChunks)});
}

inline Bytes object(const std::string& name, std::initializer_list<Bytes> children) {
  return chunk(0x4000, {text(name), cat(children)});
}

inline Bytes meshObject(const std::string& name, const std::vector<Vec3>& vertices,
                        const std::vector<FaceRecord>& faces) {
  return object(name, {chunk(0x4100, {vertexList(vertices), faceList(faces)})});
}

// A whole file: main chunk with a version chunk and one editor chunk holding
// the given children, then any further top-level chunks.
inline Bytes file(std::initializer_list<Bytes> editorChildren, std::initializer_list<Bytes> after = {}) {
  Bytes version;
  put32(version, 3);
  return chunk(0x4D4D, {chunk(0x0002, {version}), chunk(0x3D3D, {cat(editorChildren)}), cat(after)});
}

inline Bytes materialBlock() {
  return chunk(0xAFFF, {chunk(0xA000, {text("Material #1")}), chunk(0xA020, {chunk(0x0011, {Bytes{200, 100, 50}})})});
}

inline Bytes lightObject(const std::string& name) {
  Bytes body;
  for (float f : {1.0f, 2.0f, 3.0f}) putFloat(body, f);
  return object(name, {chunk(0x4600, {body, chunk(0x0010, {Bytes(12, 0)})})});
}

inline Bytes cameraObject(const std::string& name) {
  Bytes body;
  for (int i = 0; i < 8; i++) putFloat(body, (float)i);
  return object(name, {chunk(0x4700, {body})});
}

// A cube of 8 vertices and 12 faces, and a square of 4 vertices and 2 faces,
// both with distinct coordinates so a shifted copy shows.
inline std::vector<Vec3> cubeVertices(float offset = 0.0f) {
  std::vector<Vec3> v;
  for (int i = 0; i < 8; i++) v.push_back({offset + (float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1)});
  return v;
}
inline std::vector<FaceRecord> cubeFaces(uint16_t flags = 7) {
  static const uint16_t corners[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  std::vector<FaceRecord> f;
  for (auto& c : corners) f.push_back({c[0], c[1], c[2], flags});
  return f;
}
inline std::vector<Vec3> squareVertices() { return {{10, 10, 0}, {11, 10, 0}, {11, 11, 0}, {10, 11, 0.5f}}; }
inline std::vector<FaceRecord> squareFaces(uint16_t flags = 3) { return {{0, 1, 2, flags}, {0, 2, 3, flags}}; }

}  // namespace chunk3ds
