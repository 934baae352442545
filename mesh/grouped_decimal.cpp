// Decimal with thousands separated by commas, for the readers' reasons.
#include "mesh/mesh_geometry.h"

std::string groupedDecimal(uint64_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}
