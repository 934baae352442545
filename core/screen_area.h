// An axis-aligned rectangle of viewport pixel coordinates, x from left up to
// (excluding) right and y from top up to bottom.
#pragma once

struct ScreenArea {
  float left, right, top, bottom;
};

// The rectangle with corners a and b (each x, y), in either order.
inline ScreenArea areaBetween(const float* a, const float* b) {
  ScreenArea area;
  area.left = a[0] < b[0] ? a[0] : b[0];
  area.right = a[0] < b[0] ? b[0] : a[0];
  area.top = a[1] < b[1] ? a[1] : b[1];
  area.bottom = a[1] < b[1] ? b[1] : a[1];
  return area;
}
