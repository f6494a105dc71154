/*
 * Plain value types for 2-D geometry: rectangles are built from a point and a size, their edge
 * queries order the edges even for negative sizes, and intersection, union and containment are all
 * worked out from those edges.
 */
#pragma once

#include <algorithm>

namespace ui {

// Points, sizes and rectangles in points (y grows downwards), as views use them.
struct Point {
  double x = 0;
  double y = 0;

  Point operator+(Point other) const { return {x + other.x, y + other.y}; }
  Point operator-(Point other) const { return {x - other.x, y - other.y}; }
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;

  bool operator==(const Size&) const = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
  constexpr Rect(double x, double y, double width, double height)
      : origin{x, y}, size{width, height} {}

  double width() const { return size.width; }
  double height() const { return size.height; }
  // min and max take both ends, so a rectangle at x 10 with width -4 still reports minX 6 and maxX
  // 10.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  // Unlike minX and maxX, the middle uses the signed width directly; at x 10 with width -4 it is
  // 8, which still lies between the edges.
  double midX() const { return origin.x + size.width / 2; }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midY() const { return origin.y + size.height / 2; }
  // Negative sizes count as empty here even though the edge queries handle them, so united() drops
  // such a rectangle.
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Half-open: the maximum edges are outside, as the platform's hit tests count them.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  Rect insetBy(double dx, double dy) const {
    // Each side moves in by dx or dy; a negative inset grows the rectangle, and an inset over half
    // the size gives a negative width that isEmpty treats as empty.
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect insetBy(const EdgeInsets& insets) const {
    return {origin.x + insets.left, origin.y + insets.top, size.width - insets.left - insets.right,
            size.height - insets.top - insets.bottom};
  }
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  // The shared part; an empty rectangle at the origin when they do not meet.
  Rect intersection(const Rect& other) const {
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
    // Touching edges give zero width, so rectangles that only share a border do not meet:
    // {0,0,10,10} and {10,0,5,5} give x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0)
      return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect united(const Rect& other) const {
    if (isEmpty())
      return other;
    if (other.isEmpty())
      return *this;
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
  }

  bool operator==(const Rect&) const = default;
};

}  // namespace ui
