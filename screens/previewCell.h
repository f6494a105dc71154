#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

namespace store {
class Video;
}

namespace screens {

// A cell of the home grid: a repost's cover over the whole cell and, in
// delete mode, a delete button in its top right corner. The home screen
// fills it for each row.
class previewCell : public ui::CollectionViewCell {
 public:
  explicit previewCell(ui::Rect frame);

  // Places the two views by the size the cell is made with.
  void setupUI();

  // The picture decoded from `video`'s cover, none when its bytes do not
  // decode. Made once per repost and kept for the most recent ones, so a cover
  // scrolled away and back is the same image, whose drawn form the renderer
  // still holds. A listed repost's cover never changes; main thread only.
  static std::shared_ptr<ui::Image> coverImage(const std::shared_ptr<store::Video>& video);

  const std::shared_ptr<ui::ImageView> previewPhoto = std::make_shared<ui::ImageView>();
  const std::shared_ptr<ui::Button> btnDelete = std::make_shared<ui::Button>();
};

}  // namespace screens
