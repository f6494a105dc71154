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

 protected:
  void boundsDidChange() override;
  void didMoveToWindow() override;

 private:
  // Has an encoded image shown in a window made off the main thread at the
  // size it is drawn at, so the frame that shows it only waits for it; what
  // is made is held while the view holds the image.
  void prepareImage();

  std::shared_ptr<Image> image_;
  std::shared_ptr<const Image::Preparation> prepared_;
};

}  // namespace ui
