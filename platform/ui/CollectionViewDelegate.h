#pragma once

#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;

// Told about taps on a collection view's items; held weakly by it.
class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  virtual void didSelectItemAt(CollectionView&, IndexPath) {}
};

}  // namespace ui
