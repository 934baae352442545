// PLY reader: ASCII and binary (little- and big-endian) files.
//
// The header ("ply", "format F 1.0", "element NAME COUNT", "property TYPE
// NAME", "property list COUNTTYPE ITEMTYPE NAME", comments, "end_header")
// describes the elements in the order their records follow. Of "vertex" the
// properties x, y and z (any number type) are read; of "face" the list
// "vertex_indices" (or "vertex_index"), whose count and items may be any
// integer type; every other element and property is stepped over, and a
// header line of no known keyword is taken as a comment. Indices
// are checked against the vertex count the header gives, so the elements
// may come in any order.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_text.h"

namespace {

enum ValueKind { signedValue, unsignedValue, floatValue };

struct ValueType {
  const char* names[2];
  int bytes;
  ValueKind kind;
};

const ValueType valueTypes[] = {
    {{"char", "int8"}, 1, signedValue},    {{"uchar", "uint8"}, 1, unsignedValue},
    {{"short", "int16"}, 2, signedValue},  {{"ushort", "uint16"}, 2, unsignedValue},
    {{"int", "int32"}, 4, signedValue},    {{"uint", "uint32"}, 4, unsignedValue},
    {{"float", "float32"}, 4, floatValue}, {{"double", "float64"}, 8, floatValue},
};

const ValueType* typeNamed(const std::string& name) {
  for (const ValueType& type : valueTypes)
    if (name == type.names[0] || name == type.names[1]) return &type;
  return nullptr;
}

struct Property {
  std::string name;
  const ValueType* type;       // the value, or a list's items
  const ValueType* countType;  // a list's count; nullptr for a single value
};

struct Element {
  std::string name;
  uint64_t count;
  std::vector<Property> properties;
};

enum Format { ascii, littleEndian, bigEndian };

struct Header {
  Format format = ascii;
  std::vector<Element> elements;
  size_t dataStart = 0;
};

bool parseHeader(const uint8_t* data, size_t size, Header* header, std::string* reason) {
  MeshText text{(const char*)data, (const char*)data + size};
  if (text.word() != "ply" || !text.atLineEnd()) {
    *reason = "PLY files start with the line 'ply'";
    return false;
  }
  bool formatSeen = false;
  for (text.nextLine(); text.at < text.end; text.nextLine()) {
    const int64_t line = text.line;
    auto fail = [&](const std::string& what) {
      *reason = lineReason(line, what);
      return false;
    };
    const std::string keyword = text.word();
    if (keyword.empty() || keyword == "comment" || keyword == "obj_info") continue;
    if (keyword == "end_header") {
      text.nextLine();
      header->dataStart = (size_t)(text.at - (const char*)data);
      if (!formatSeen) return fail("no 'format' line before 'end_header'");
      return true;
    }
    if (keyword == "format") {
      const std::string format = text.word();
      if (format == "ascii") header->format = ascii;
      else if (format == "binary_little_endian") header->format = littleEndian;
      else if (format == "binary_big_endian") header->format = bigEndian;
      else return fail("unknown PLY format '" + format.substr(0, 40) + "'");
      formatSeen = true;
    } else if (keyword == "element") {
      Element element;
      element.name = text.word();
      int64_t count;
      if (element.name.empty() || !text.integer(&count) || count < 0) return fail("'element' wants a name and a count");
      element.count = (uint64_t)count;
      header->elements.push_back(element);
    } else if (keyword == "property") {
      if (header->elements.empty()) return fail("'property' before any 'element'");
      Property property{};
      std::string type = text.word();
      if (type == "list") {
        const std::string countType = text.word();
        property.countType = typeNamed(countType);
        if (!property.countType || property.countType->kind == floatValue)
          return fail("a list count of type '" + countType.substr(0, 40) + "'");
        type = text.word();
      }
      property.type = typeNamed(type);
      if (!property.type) return fail("unknown property type '" + type.substr(0, 40) + "'");
      property.name = text.word();
      header->elements.back().properties.push_back(property);
    }
    // Any other line is taken as a comment: some exporters write their name
    // without the "comment" keyword.
  }
  *reason = "PLY header without an 'end_header' line";
  return false;
}

// The values of the data part, one after the other, in the file's format.
struct ValueReader {
  const uint8_t* at;
  const uint8_t* end;
  Format format;
  MeshText text;

  bool binaryValue(const ValueType& type, double* value) {
    if (end - at < type.bytes) return false;
    uint8_t bytes[8];
    for (int k = 0; k < type.bytes; ++k) bytes[k] = at[format == bigEndian ? type.bytes - 1 - k : k];
    at += type.bytes;
    switch (type.bytes * 4 + type.kind) {
      case 1 * 4 + signedValue: *value = (int8_t)bytes[0]; break;
      case 1 * 4 + unsignedValue: *value = bytes[0]; break;
      case 2 * 4 + signedValue: { int16_t v; std::memcpy(&v, bytes, 2); *value = v; break; }
      case 2 * 4 + unsignedValue: { uint16_t v; std::memcpy(&v, bytes, 2); *value = v; break; }
      case 4 * 4 + signedValue: { int32_t v; std::memcpy(&v, bytes, 4); *value = v; break; }
      case 4 * 4 + unsignedValue: { uint32_t v; std::memcpy(&v, bytes, 4); *value = v; break; }
      case 4 * 4 + floatValue: { float v; std::memcpy(&v, bytes, 4); *value = v; break; }
      default: { double v; std::memcpy(&v, bytes, 8); *value = v; break; }
    }
    return true;
  }

  // One value; false when the data ends first or the word is no number. An
  // integer written in ASCII must be a whole number.
  bool value(const ValueType& type, double* value) {
    if (format != ascii) return binaryValue(type, value);
    text.skipBlank(false);
    if (text.at >= text.end || !text.number(value)) return false;
    return type.kind == floatValue || std::floor(*value) == *value;
  }
};

// Bytes (binary) or words (ASCII, at least 2 bytes each with its space, but
// the last) that one record of the element takes at least.
uint64_t leastRecordBytes(const Element& element, Format format) {
  uint64_t bytes = 0;
  for (const Property& p : element.properties)
    bytes += format == ascii ? 1 : (uint64_t)(p.countType ? p.countType->bytes : p.type->bytes);
  return bytes;
}

int findProperty(const Element& element, const char* name, bool list) {
  for (size_t i = 0; i < element.properties.size(); ++i)
    if (element.properties[i].name == name && (element.properties[i].countType != nullptr) == list) return (int)i;
  return -1;
}

}  // namespace

bool readPlyMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  mesh->positions.clear();
  mesh->faces.clear();
  Header header;
  if (!parseHeader(data, size, &header, reason)) return false;

  const size_t dataBytes = size - header.dataStart;
  // What the elements' records take at least, in turn, against what is left
  // of the data (ASCII: the last value needs no space after it).
  uint64_t left = dataBytes + (header.format == ascii ? 1 : 0);
  uint64_t vertexTotal = 0;
  for (const Element& element : header.elements) {
    const uint64_t least = leastRecordBytes(element, header.format);
    if (least > 0 && element.count > left / least) {
      const uint64_t needed = element.count > UINT64_MAX / least ? UINT64_MAX : element.count * least;
      *reason = "element '" + element.name.substr(0, 40) + "' count " + groupedDecimal(element.count) +
                " needs at least " + groupedDecimal(needed) + " bytes, " +
                groupedDecimal(header.format == ascii ? left - 1 : left) + " are left";
      return false;
    }
    left -= element.count * least;
    if (element.name == "vertex") {
      if (vertexTotal > 0) {
        *reason = "header with two vertex elements";
        return false;
      }
      for (const char* axis : {"x", "y", "z"}) {
        if (findProperty(element, axis, false) < 0) {
          *reason = std::string("vertex element without the property ") + axis;
          return false;
        }
      }
      vertexTotal = element.count;
    }
    if (element.name == "face" && findProperty(element, "vertex_indices", true) < 0 &&
        findProperty(element, "vertex_index", true) < 0) {
      *reason = "face element without the list 'vertex_indices'";
      return false;
    }
  }
  if (vertexTotal > (uint64_t)std::numeric_limits<int32_t>::max()) {
    *reason = "vertex count " + groupedDecimal(vertexTotal) + " is more than one mesh can hold";
    return false;
  }

  ValueReader reader{data + header.dataStart, data + size, header.format,
                     MeshText{(const char*)data + header.dataStart, (const char*)data + size}};
  uint64_t records = 0;
  for (const Element& element : header.elements) records += element.count;
  progressTotal(records);
  ProgressCounter counter;
  for (const Element& element : header.elements) {
    const bool vertices = element.name == "vertex";
    const bool faces = element.name == "face";
    int indexList = faces ? findProperty(element, "vertex_indices", true) : -1;
    if (faces && indexList < 0) indexList = findProperty(element, "vertex_index", true);
    const int axes[3] = {findProperty(element, "x", false), findProperty(element, "y", false),
                         findProperty(element, "z", false)};
    if (element.properties.empty()) continue;  // records without data
    if (vertices) mesh->positions.resize(element.count);
    for (uint64_t r = 0; r < element.count; ++r) {
      if (counter.tick()) return false;  // asked to stop: the load is dropped
      auto fail = [&](const std::string& what) {
        *reason = element.name.substr(0, 40) + " " + groupedDecimal(r + 1) + ": " + what;
        return false;
      };
      double coordinates[3] = {0, 0, 0};
      for (int p = 0; p < (int)element.properties.size(); ++p) {
        const Property& property = element.properties[(size_t)p];
        double value;
        if (!property.countType) {
          if (!reader.value(*property.type, &value)) return fail("the data ends or is no number here");
          for (int k = 0; k < 3; ++k)
            if (p == axes[k] && vertices) coordinates[k] = value;
          continue;
        }
        double count;
        if (!reader.value(*property.countType, &count)) return fail("the data ends or is no number here");
        if (count < 0 || count > (double)dataBytes) return fail("a list of " + std::to_string((int64_t)count) + " items");
        const bool indices = p == indexList;
        if (indices && property.type->kind == floatValue) return fail("vertex indices of a number type");
        int32_t first = 0, previous = 0;
        for (int64_t k = 0; k < (int64_t)count; ++k) {
          if (!reader.value(*property.type, &value)) return fail("the data ends or is no number here");
          if (!indices) continue;
          if (value < 0 || value >= (double)vertexTotal)
            return fail("vertex index " + std::to_string((int64_t)value) + " is outside the " +
                        groupedDecimal(vertexTotal) + " vertices");
          const int32_t index = (int32_t)value;
          if (k == 0) first = index;
          if (k >= 2) {
            if (mesh->faces.size() >= (size_t)std::numeric_limits<int32_t>::max())
              return fail("more faces than one mesh can hold");
            mesh->faces.push_back(Face{first, previous, index});
          }
          previous = index;
        }
      }
      if (vertices) {
        const Vec3 p{(float)coordinates[0], (float)coordinates[1], (float)coordinates[2]};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
          return fail("a coordinate that is not a finite number");
        mesh->positions[r] = p;
      }
    }
  }
  return true;
}
