#pragma once

#include <compare>

namespace ui {

// An item's place in a collection view: its section and its index in it.
struct IndexPath {
  int section = 0;
  int item = 0;

  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
