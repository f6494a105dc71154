/*
 * Gives the cell a content view that fills it: made at the frame's size, then resized to the
 * bounds on each bounds change.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(Rect frame)
    : View(frame), contentView_(std::make_shared<View>(Rect{{0, 0}, frame.size})) {
  addSubview(contentView_);
}

void CollectionViewCell::boundsDidChange() {
  contentView_->setFrame({{0, 0}, bounds().size});
}

}  // namespace ui
