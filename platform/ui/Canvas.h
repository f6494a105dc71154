#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Image;

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center };
enum class TextAlignment { left, center, right };
enum class LineBreakMode { byWordWrapping, byCharWrapping, byTruncatingTail };

// The drawing surface views draw their own content on, in the view's bounds
// space (points). The renderer implements it.
class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual double pixelsPerPoint() const = 0;
  virtual void fillRect(Rect rect, Color color) = 0;
  virtual void fillRoundedRect(Rect rect, double radius, Color color) = 0;
  virtual void strokeRoundedRect(Rect rect, double radius, double lineWidth, Color color) = 0;
  virtual void drawImage(const Image& image, Rect destination, ContentMode mode,
                         double alpha = 1) = 0;
  // Wraps within the box's width (at most `numberOfLines` lines, 0 for any),
  // ends the last line with "…" when text is left over, and centres the lines
  // vertically in the box, as a label does.
  virtual void drawText(const AttributedString& text, Rect box, TextAlignment alignment,
                        int numberOfLines, LineBreakMode lineBreak) = 0;
  virtual Size measureText(const AttributedString& text, double maxWidth, int numberOfLines) = 0;

  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void translate(double dx, double dy) = 0;
  virtual void clipToRect(Rect rect) = 0;
};

}  // namespace ui
