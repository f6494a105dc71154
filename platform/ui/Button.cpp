/*
 * Draws a button from per-state titles, colours, images and background images. Each is kept in a
 * map keyed by ControlState and looked up with a fallback to the normal state. `layoutContent`
 * fits the image, measures the title in the width that remains, and places both by the content
 * alignments and edge insets. `imageRect`, `titleRect` and `drawContent` all recompute their
 * result from that one method, and every setter asks for a redraw.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/TextMeasurer.h"

namespace ui {
namespace {

// How strongly a highlighted button's images are dimmed.
constexpr double kHighlightedImageAlpha = 0.55;

// An empty value removes the state's entry, so that state falls back to the normal one again.
template <typename T>
void assign(std::map<ControlState, T>& values, std::optional<T> value, ControlState state) {
  if (value)
    values[state] = std::move(*value);
  else
    values.erase(state);
}

// A null image likewise removes the entry instead of storing null.
void assignImage(std::map<ControlState, std::shared_ptr<Image>>& values,
                 std::shared_ptr<Image> image, ControlState state) {
  if (image)
    values[state] = std::move(image);
  else
    values.erase(state);
}

// The size an image is drawn at: its own, shrunk to fit `room` keeping its shape.
Size fittedSize(Size image, Size room) {
  // An image with no area gets a zero size.
  if (image.width <= 0 || image.height <= 0)
    return {};
  // The cap of 1 means an image is only shrunk, never enlarged. For example, 40x20 in a room of
  // 30x30 gives min(1, 0.75, 1.5) = 0.75, so 30x15; a negative room clamps the scale to 0.
  const double scale = std::min({1.0, room.width / image.width, room.height / image.height});
  return {image.width * std::max(0.0, scale), image.height * std::max(0.0, scale)};
}

}  // namespace

template <typename T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& values, ControlState state) {
  // Tries the exact state first, then the normal state, then gives nothing.
  auto found = values.find(state);
  if (found == values.end())
    found = values.find(ControlState::normal);
  if (found == values.end())
    return std::nullopt;
  return found->second;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  assign(titles_, std::move(title), state);
  setNeedsDisplay();
}

std::optional<std::string> Button::title(ControlState state) const {
  return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  assign(titleColors_, color, state);
  setNeedsDisplay();
}

Color Button::titleColor(ControlState state) const {
  // White when neither this state nor the normal state has a colour.
  return lookup(titleColors_, state).value_or(Color::white());
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  assign(attributedTitles_, std::move(title), state);
  setNeedsDisplay();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
  assignImage(images_, std::move(image), state);
  setNeedsDisplay();
}

std::shared_ptr<Image> Button::image(ControlState state) const {
  return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
  assignImage(backgroundImages_, std::move(image), state);
  setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

void Button::setTitleFont(Font font) {
  titleFont_ = std::move(font);
  setNeedsDisplay();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsDisplay();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsDisplay();
}

std::optional<AttributedString> Button::currentTitle() const {
  const ControlState current = state();
  // An attributed title wins over a plain one; either way, runs without a font or colour take the
  // title font and this state's title colour.
  if (auto attributed = attributedTitle(current))
    return attributed->withDefaults(titleFont_, titleColor(current));
  if (auto plain = title(current))
    return AttributedString(*plain).withDefaults(titleFont_, titleColor(current));
  return std::nullopt;
}

Button::ContentLayout Button::layoutContent() const {
  const Rect content = bounds();
  const auto image = currentImage();
  const Size imageSize = image ? fittedSize(image->size(), content.size) : Size{};
  Size titleSize;
  if (auto title = currentTitle(); title && !title->empty()) {
    // Measured as one line in the width the image leaves, then clamped so the title's rectangle
    // never passes that width.
    titleSize = TextMeasurer::current().measure(
        *title, std::max(0.0, content.width() - imageSize.width), 1);
    titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  }

  ContentLayout layout;
  layout.image.size = imageSize;
  layout.title.size = titleSize;
  const double total = imageSize.width + titleSize.width;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::left:
      layout.image.origin.x = content.minX() + imageInsets_.left;
      // The title's left edge follows the image's width but not the image's insets.
      layout.title.origin.x = content.minX() + imageSize.width + titleInsets_.left;
      break;
    case ContentHorizontalAlignment::right:
      layout.title.origin.x = content.maxX() - titleSize.width - titleInsets_.right;
      // Image and title form one group ending at the right edge, so the image is placed a whole
      // group's width back.
      layout.image.origin.x = content.maxX() - total - imageInsets_.right;
      break;
    case ContentHorizontalAlignment::center:
    case ContentHorizontalAlignment::fill: {
      // The group is centred, and each inset pair shifts its item by half their difference. With
      // midX 100, an image 20 wide and a title 60 wide, total is 80 and start is 60, so the image
      // sits at 60 and the title at 80.
      const double start = content.midX() - total / 2;
      layout.image.origin.x = start + (imageInsets_.left - imageInsets_.right) / 2;
      layout.title.origin.x =
          start + imageSize.width + (titleInsets_.left - titleInsets_.right) / 2;
      break;
    }
  }
  // Reads the rectangle's height, which is why both sizes are assigned above before placing.
  auto placeVertically = [&](Rect& rect, const EdgeInsets& insets) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::top:
        rect.origin.y = content.minY() + insets.top;
        break;
      case ContentVerticalAlignment::bottom:
        rect.origin.y = content.maxY() - rect.height() - insets.bottom;
        break;
      case ContentVerticalAlignment::center:
      case ContentVerticalAlignment::fill:
        rect.origin.y = content.midY() - rect.height() / 2 + (insets.top - insets.bottom) / 2;
        break;
    }
  };
  placeVertically(layout.image, imageInsets_);
  placeVertically(layout.title, titleInsets_);
  return layout;
}

Rect Button::imageRect() const {
  // Each call lays everything out again, measuring the title anew.
  return layoutContent().image;
}

Rect Button::titleRect() const {
  return layoutContent().title;
}

void Button::drawContent(Canvas& canvas) const {
  // Dimming applies to the background and the image only; the title keeps its colour.
  const double imageAlpha =
      isHighlighted() && adjustsImageWhenHighlighted_ ? kHighlightedImageAlpha : 1.0;
  // The background is drawn first, stretched over the bounds, so the image and title draw on top.
  if (auto background = currentBackgroundImage())
    canvas.drawImage(*background, bounds(), ContentMode::scaleToFill, imageAlpha);
  const ContentLayout layout = layoutContent();
  if (auto image = currentImage())
    canvas.drawImage(*image, layout.image, ContentMode::scaleAspectFit, imageAlpha);
  // Drawn on one line, cut at the tail, matching the one-line measurement in the layout.
  if (auto title = currentTitle(); title && !title->empty())
    canvas.drawText(*title, layout.title, TextAlignment::left, 1, LineBreakMode::byTruncatingTail);
}

}  // namespace ui
