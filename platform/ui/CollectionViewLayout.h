#pragma once

#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;

// Places a collection view's items. This base places none.
class CollectionViewLayout {
 public:
  struct Attributes {
    IndexPath indexPath;
    Rect frame;
  };

  virtual ~CollectionViewLayout() = default;

  // Recomputes the places for the collection view's current size and items.
  virtual void prepare(const CollectionView&) {}
  virtual Size contentSize() const { return {}; }
  // The items whose frames meet `rect`, in index order.
  virtual std::vector<Attributes> attributesInRect(Rect) const { return {}; }
};

}  // namespace ui
