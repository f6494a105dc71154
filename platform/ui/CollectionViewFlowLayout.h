#pragma once

#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace ui {

enum class ScrollDirection { vertical, horizontal };

// Items of one size in rows, as many per row as fit with the minimum spacing
// between them. The spare width of a full row is shared between its gaps (a
// row of one item is centred); a shorter last row keeps the full rows'
// columns. Rows lie the line spacing apart. Scrolls vertically.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  ScrollDirection scrollDirection() const { return scrollDirection_; }
  // Only vertical scrolling is laid out; horizontal is kept for callers to set.
  void setScrollDirection(ScrollDirection direction) { scrollDirection_ = direction; }
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size) { itemSize_ = size; }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets insets) { sectionInset_ = insets; }

  // Lays out sections of `itemCounts` items in rows of `width`.
  void prepare(double width, const std::vector<int>& itemCounts);
  void prepare(const CollectionView& collectionView) override;
  Size contentSize() const override { return contentSize_; }
  std::vector<Attributes> attributesInRect(Rect rect) const override;
  const std::vector<Attributes>& allAttributes() const { return attributes_; }

 private:
  ScrollDirection scrollDirection_ = ScrollDirection::vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  std::vector<Attributes> attributes_;
  Size contentSize_;
};

}  // namespace ui
