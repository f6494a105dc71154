#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace media {
class Image;
}

namespace ui {

class View;

// How a layer's contents fill its frame.
enum class ContentGravity { resize, resizeAspect, resizeAspectFill };

// The drawn surface of a view: corner radius, clipping, border, shadow and
// sublayers (a video player layer is one). A view owns its layer; changes mark
// the owner's window for redraw.
class Layer {
 public:
  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color);

  // No colour means no shadow, as does an opacity of 0.
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void removeFromSuperlayer();

  // For sublayers, in the owning view's bounds space; a view's own layer
  // follows the view's bounds instead.
  Rect frame() const { return frame_; }
  void setFrame(Rect frame);

  // The pixels the layer shows, drawn into its frame by `contentsGravity()`;
  // none by default.
  virtual std::shared_ptr<const media::Image> contents() const { return nullptr; }
  ContentGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(ContentGravity gravity);

  // Asks for a redraw of the window showing this layer (contents changed).
  void setNeedsDisplay();

 private:
  friend class View;
  View* owningView() const;

  View* view_ = nullptr;  // set for a view's own layer
  Layer* superlayer_ = nullptr;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Color> shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Rect frame_;
  ContentGravity contentsGravity_ = ContentGravity::resize;
};

}  // namespace ui
