/*
 * Implements a single-line text field that edits a UTF-8 string at a byte-offset caret. Every
 * caret move and deletion steps over whole code points using the continuation-byte test. Becoming
 * and resigning first responder updates the window's first responder, shows or hides the left
 * view, tells the delegate and posts the keyboard notices, in that order. Drawing and `caretX`
 * rely on the installed `TextMeasurer`, so the caret lands only as well as that measurer measures.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// True for UTF-8 continuation bytes (bit pattern 10xxxxxx), which never start a code point.
bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void TextField::setText(std::string text) {
  text_ = std::move(text);
  caret_ = text_.size();
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  // The old left view is taken out of the field before it is replaced; passing null just removes
  // it.
  if (leftView_)
    leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  if (leftView_)
    addSubview(leftView_);
  layoutLeftView();
}

void TextField::setLeftViewMode(ViewMode mode) {
  leftViewMode_ = mode;
  layoutLeftView();
}

bool TextField::showsLeftView() const {
  if (!leftView_)
    return false;
  switch (leftViewMode_) {
    case ViewMode::never:
      return false;
    case ViewMode::always:
      return true;
    case ViewMode::whileEditing:
      return editing_;
    case ViewMode::unlessEditing:
      return !editing_;
  }
  return false;
}

// The left view keeps its width, stands at the left edge and is centred vertically.
void TextField::layoutLeftView() {
  // The left view is both placed and shown or hidden here, so this must run again whenever
  // `editing_` or the mode changes.
  if (!leftView_)
    return;
  const Rect own = bounds();
  const Rect frame = leftView_->frame();
  leftView_->setFrame({own.minX(), own.midY() - frame.height() / 2, frame.width(), frame.height()});
  leftView_->setHidden(!showsLeftView());
}

bool TextField::becomeFirstResponder() {
  auto window = this->window();
  if (!window || !canBecomeFirstResponder())
    return false;
  // A field that is already editing succeeds without notifying anyone again.
  if (editing_)
    return true;
  // The current first responder may refuse to resign; the field then stays out of editing.
  if (auto current = window->firstResponder(); current && !current->resignFirstResponder())
    return false;
  // `editing_` is set before the delegate is told, so the delegate already sees `isEditing()` as
  // true.
  editing_ = true;
  window->setFirstResponder(shared_from_this());
  caret_ = text_.size();
  layoutLeftView();
  setNeedsDisplay();
  // The delegate may release this field; keep it for the rest of the call.
  const auto self = shared_from_this();
  if (auto delegate = delegate_.lock())
    delegate->textFieldDidBeginEditing(*this);
  Keyboard::postWillShow(*window);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_)
    return true;
  editing_ = false;
  auto window = this->window();
  // The window's first responder is cleared only if it is still this field, so one set elsewhere
  // in the meantime is kept.
  if (window && window->firstResponder().get() == this)
    window->setFirstResponder(nullptr);
  layoutLeftView();
  setNeedsDisplay();
  const auto self = shared_from_this();
  if (auto delegate = delegate_.lock())
    delegate->textFieldDidEndEditing(*this);
  if (window)
    Keyboard::postWillHide(*window);
  return true;
}

void TextField::setCaret(std::size_t position) {
  // Clamps to the end, then backs up out of a code point. In "aé" (3 bytes), position 2 falls
  // inside "é" and becomes 1.
  position = std::min(position, text_.size());
  while (position > 0 && position < text_.size() && isContinuationByte(text_[position]))
    --position;
  caret_ = position;
  setNeedsDisplay();
}

void TextField::insertText(const std::string& utf8) {
  if (utf8.empty())
    return;
  text_.insert(caret_, utf8);
  // The caret moves by bytes, so it ends just after the inserted text.
  caret_ += utf8.size();
  setNeedsDisplay();
  sendActions(ControlEvent::editingChanged);
}

void TextField::deleteBackward() {
  if (caret_ == 0)
    return;
  // Backs up to the first byte of the code point before the caret, so a multi-byte character is
  // deleted whole.
  std::size_t start = caret_ - 1;
  while (start > 0 && isContinuationByte(text_[start]))
    --start;
  text_.erase(start, caret_ - start);
  caret_ = start;
  setNeedsDisplay();
  sendActions(ControlEvent::editingChanged);
}

void TextField::moveCaretLeft() {
  if (caret_ == 0)
    return;
  std::size_t position = caret_ - 1;
  while (position > 0 && isContinuationByte(text_[position]))
    --position;
  setCaret(position);
}

void TextField::moveCaretRight() {
  if (caret_ >= text_.size())
    return;
  std::size_t position = caret_ + 1;
  // Skips the continuation bytes of the code point to the right, stopping at the next code point's
  // first byte or at the end.
  while (position < text_.size() && isContinuationByte(text_[position]))
    ++position;
  setCaret(position);
}

void TextField::returnPressed() {
  const auto self = shared_from_this();
  // The delegate's answer changes nothing here.
  if (auto delegate = delegate_.lock())
    delegate->textFieldShouldReturn(*this);
}

Rect TextField::textRect() const {
  Rect rect = bounds();
  if (showsLeftView()) {
    // The indent runs to the left view's right edge, so both the view's width and its x position
    // are taken off the text area.
    const double indent = leftView_->frame().maxX() - bounds().minX();
    rect.origin.x += indent;
    rect.size.width -= indent;
  }
  return rect;
}

AttributedString TextField::styled(const std::string& text, Color color) const {
  return AttributedString(text, {font_, color, UnderlineStyle::none});
}

double TextField::caretX() const {
  const Rect rect = textRect();
  // Both widths are measured on one unbounded line; the caret sits at the aligned start of the
  // whole text plus the width of the text before the caret.
  const double before =
      TextMeasurer::current().measure(styled(text_.substr(0, caret_), textColor_), 0, 1).width;
  const double whole = TextMeasurer::current().measure(styled(text_, textColor_), 0, 1).width;
  switch (alignment_) {
    case TextAlignment::left:
      return rect.minX() + before;
    case TextAlignment::center:
      return rect.midX() - whole / 2 + before;
    case TextAlignment::right:
      return rect.maxX() - whole + before;
  }
  return rect.minX() + before;
}

void TextField::drawContent(Canvas& canvas) const {
  const Rect rect = textRect();
  // The placeholder shows only while the text is empty, in a fixed translucent grey.
  if (text_.empty() && !placeholder_.empty())
    canvas.drawText(styled(placeholder_, Color{0.24, 0.24, 0.26, 0.3}), rect, alignment_, 1,
                    LineBreakMode::byTruncatingTail);
  else if (!text_.empty())
    canvas.drawText(styled(text_, textColor_), rect, alignment_, 1,
                    LineBreakMode::byTruncatingTail);
  if (editing_) {
    // The caret is 2 points wide and 1.2 times the font size high, centred vertically in the text
    // area; a 17-point font gives 20.4 points.
    const double lineHeight = font_.pointSize() * 1.2;
    canvas.fillRect({caretX(), rect.midY() - lineHeight / 2, 2, lineHeight}, Color{0, 0.48, 1, 1});
  }
}

void TextField::touchesEnded(const Touch& touch) {
  // The control handles the release first; the field then tries to begin editing.
  Control::touchesEnded(touch);
  becomeFirstResponder();
}

}  // namespace ui
