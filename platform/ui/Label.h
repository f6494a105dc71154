#pragma once

#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/View.h"

namespace ui {

// Read-only text: wrapped within its bounds up to `numberOfLines` (0: any),
// the last line truncated with "…", centred vertically.
class Label : public View {
 public:
  using View::View;

  const std::string& text() const { return attributedText_.string(); }
  // Plain text in the label's font and colour.
  void setText(std::string text);
  // Text with its own runs; bytes without a font or colour take the label's.
  const AttributedString& attributedText() const { return attributedText_; }
  void setAttributedText(AttributedString text);

  const Font& font() const { return font_; }
  void setFont(Font font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);

  // The text with the label's font and colour filled in, as it is drawn.
  AttributedString displayedText() const;
  void drawContent(Canvas& canvas) const override;

 private:
  AttributedString attributedText_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
};

}  // namespace ui
