#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;
class CollectionViewCell;

// Supplies a collection view's items; held weakly by it.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView&) { return 1; }
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  // A cell for the item, from `dequeueReusableCell`.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& collectionView,
                                                            IndexPath indexPath) = 0;
};

}  // namespace ui
