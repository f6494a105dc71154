#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Shows an image in its bounds by the view's content mode. Unlike plain
// views, it takes no touches unless told to.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(Rect frame);
  explicit ImageView(std::shared_ptr<Image> image);

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);

  void drawContent(Canvas& canvas) const override;

 private:
  std::shared_ptr<Image> image_;
};

}  // namespace ui
