/*
 * Computes every item's frame up front in prepare, from the collection view's width less its
 * content insets and from each section's item count. attributesInRect then filters that list by
 * intersection. Sections stack vertically, each adding its own top and bottom inset. The columns
 * per row come from the item width and the minimum interitem spacing, and a full row's leftover
 * width is spread over its gaps.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"

namespace ui {
namespace {

// Sizes that fit exactly must not lose a column to rounding.
constexpr double kTolerance = 1e-9;

}  // namespace

void CollectionViewFlowLayout::prepare(const CollectionView& collectionView) {
  std::vector<int> counts;
  for (int section = 0; section < collectionView.numberOfSections(); ++section)
    counts.push_back(collectionView.numberOfItems(section));
  const EdgeInsets inset = collectionView.contentInset();
  prepare(collectionView.bounds().width() - inset.left - inset.right, counts);
}

void CollectionViewFlowLayout::prepare(double width, const std::vector<int>& itemCounts) {
  attributes_.clear();
  const double available = width - sectionInset_.left - sectionInset_.right;
  const double itemWidth = itemSize_.width;
  // Adding one spacing to the available width counts one gap fewer than items. For example,
  // available 320, item 100 and spacing 10 give floor(330/110) = 3 per row, and the gap is (320 −
  // 300)/2 = 10. The result is at least 1 even when one item doesn't fit.
  const int perRow = std::max(
      1, static_cast<int>(std::floor(
             (available + interitemSpacing_) / (itemWidth + interitemSpacing_) + kTolerance)));
  // A full row shares its spare width between its gaps; a row of one is centred.
  const double gap = perRow > 1 ? (available - perRow * itemWidth) / (perRow - 1) : 0;
  const double singleX = sectionInset_.left + (available - itemWidth) / 2;

  double y = 0;
  for (int section = 0; section < static_cast<int>(itemCounts.size()); ++section) {
    const int count = itemCounts[static_cast<std::size_t>(section)];
    y += sectionInset_.top;
    // This is ceiling division, so 0 items give 0 rows and an empty section adds only its insets.
    const int rows = (count + perRow - 1) / perRow;
    for (int item = 0; item < count; ++item) {
      const int row = item / perRow;
      const int column = item % perRow;
      const double x = perRow > 1 ? sectionInset_.left + column * (itemWidth + gap) : singleX;
      const double rowY = y + row * (itemSize_.height + lineSpacing_);
      attributes_.push_back({IndexPath{section, item}, Rect{x, rowY, itemWidth, itemSize_.height}});
    }
    if (rows > 0)
      y += rows * itemSize_.height + (rows - 1) * lineSpacing_;
    y += sectionInset_.bottom;
  }
  contentSize_ = {width, y};
}

std::vector<CollectionViewLayout::Attributes> CollectionViewFlowLayout::attributesInRect(
    Rect rect) const {
  std::vector<Attributes> found;
  for (const auto& attributes : attributes_) {
    if (attributes.frame.intersects(rect))
      found.push_back(attributes);
  }
  return found;
}

}  // namespace ui
