#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView() {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image) : ImageView() {
  if (image)
    setFrame({{0, 0}, image->size()});
  image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  if (image == image_)
    return;
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::drawContent(Canvas& canvas) const {
  if (image_)
    canvas.drawImage(*image_, bounds(), contentMode());
}

}  // namespace ui
