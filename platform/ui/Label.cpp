/*
 * Setters store a property and call setNeedsDisplay only when the new value differs from the
 * stored one, so setting an equal value causes no redraw. Drawing fills the label's font and
 * colour into the text and hands it, with the alignment, line count and break mode, to the canvas.
 */
#include "platform/ui/Label.h"

namespace ui {

void Label::setText(std::string text) {
  // Goes through setAttributedText, so plain text gets the same equality check and redraw.
  setAttributedText(AttributedString(std::move(text)));
}

void Label::setAttributedText(AttributedString text) {
  if (text == attributedText_)
    return;
  attributedText_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(Font font) {
  if (font == font_)
    return;
  font_ = std::move(font);
  setNeedsDisplay();
}

void Label::setTextColor(Color color) {
  if (color == textColor_)
    return;
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == alignment_)
    return;
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  if (lines == numberOfLines_)
    return;
  numberOfLines_ = lines;
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreakMode_)
    return;
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

AttributedString Label::displayedText() const {
  return attributedText_.withDefaults(font_, textColor_);
}

void Label::drawContent(Canvas& canvas) const {
  if (attributedText_.empty())
    return;
  canvas.drawText(displayedText(), bounds(), alignment_, numberOfLines_, lineBreakMode_);
}

}  // namespace ui
