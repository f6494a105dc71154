#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

// A control showing a background image, an image and a title, each chosen by
// state (a state without its own value falls back to normal). Highlighted
// while pressed with the touch inside; fires touch up inside on release inside.
class Button : public Control {
 public:
  using Control::Control;

  void setTitle(std::optional<std::string> title, ControlState state);
  std::optional<std::string> title(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state);
  Color titleColor(ControlState state) const;
  void setAttributedTitle(std::optional<AttributedString> title, ControlState state);
  std::optional<AttributedString> attributedTitle(ControlState state) const;
  void setImage(std::shared_ptr<Image> image, ControlState state);
  std::shared_ptr<Image> image(ControlState state) const;
  void setBackgroundImage(std::shared_ptr<Image> image, ControlState state);
  std::shared_ptr<Image> backgroundImage(ControlState state) const;

  const Font& titleFont() const { return titleFont_; }
  void setTitleFont(Font font);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  // What the current state shows.
  std::optional<AttributedString> currentTitle() const;
  std::shared_ptr<Image> currentImage() const { return image(state()); }
  std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImage(state()); }
  // Where the image and the title go in the bounds, after alignment and insets.
  Rect imageRect() const;
  Rect titleRect() const;

  void drawContent(Canvas& canvas) const override;

 private:
  // Image and title side by side, placed as one block by the content alignments.
  struct ContentLayout {
    Rect image;
    Rect title;
  };
  ContentLayout layoutContent() const;

  template <typename T>
  static std::optional<T> lookup(const std::map<ControlState, T>& values, ControlState state);

  std::map<ControlState, std::string> titles_;
  std::map<ControlState, Color> titleColors_;
  std::map<ControlState, AttributedString> attributedTitles_;
  std::map<ControlState, std::shared_ptr<Image>> images_;
  std::map<ControlState, std::shared_ptr<Image>> backgroundImages_;
  Font titleFont_ = Font::systemFont(15);
  EdgeInsets imageInsets_;
  EdgeInsets titleInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace ui
