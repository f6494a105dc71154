#include "platform/ui/ImageView.h"

#include <cmath>

#include "platform/dispatch/Queue.h"
#include "platform/ui/Screen.h"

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
  // What was made for the last image goes on the main loop's next turn, so
  // an image handed to another view in the same layout (cells reloaded and
  // reused) keeps it.
  if (prepared_)
    dispatch::Queue::main().async([made = std::move(prepared_)] {});
  prepareImage();
  setNeedsDisplay();
}

void ImageView::drawContent(Canvas& canvas) const {
  if (image_)
    canvas.drawImage(*image_, bounds(), contentMode());
}

void ImageView::boundsDidChange() {
  prepareImage();
}

void ImageView::didMoveToWindow() {
  prepareImage();
}

void ImageView::prepareImage() {
  // Out of a window (a cell waiting for reuse) what was made is kept: the
  // same image often comes back.
  if (!image_ || !image_->isEncoded() || !window())
    return;
  // The renderer draws a window at the main screen's scale.
  const double scale = Screen::main().scale();
  const Rect placed = Image::placedRect(image_->size(), bounds(), contentMode());
  prepared_ = image_->prepare(static_cast<int>(std::lround(placed.width() * scale)),
                              static_cast<int>(std::lround(placed.height() * scale)));
}

}  // namespace ui
