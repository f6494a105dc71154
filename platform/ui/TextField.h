#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextFieldDelegate.h"

namespace ui {

enum class ViewMode { never, whileEditing, unlessEditing, always };

// One line of editable text with a caret. Becomes the window's first
// responder on a tap; typed text, keys and pastes edit at the caret.
class TextField : public Control {
 public:
  using Control::Control;

  const std::string& text() const { return text_; }
  // Puts the caret at the end.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  const Font& font() const { return font_; }
  void setFont(Font font);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);

  // A view shown at the left edge (an indent or an icon), by `mode`.
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view);
  ViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(ViewMode mode);

  // Held weakly.
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  // Shown instead of the keyboard while editing (a date picker).
  const std::shared_ptr<View>& inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Editing at the caret; the caret is a byte offset on a UTF-8 boundary.
  std::size_t caretPosition() const { return caret_; }
  void insertText(const std::string& utf8);
  void deleteBackward();
  void moveCaretLeft();
  void moveCaretRight();
  void moveCaretToStart() { setCaret(0); }
  void moveCaretToEnd() { setCaret(text_.size()); }
  void paste(const std::string& utf8) { insertText(utf8); }
  // Return: asks the delegate.
  void returnPressed();

  // The area the text is drawn in: the bounds less the left view.
  Rect textRect() const;
  // The caret's x in the view's bounds space.
  double caretX() const;
  void drawContent(Canvas& canvas) const override;
  void touchesEnded(const Touch& touch) override;

 private:
  void setCaret(std::size_t position);
  bool showsLeftView() const;
  void layoutLeftView();
  void boundsDidChange() override { layoutLeftView(); }
  AttributedString styled(const std::string& text, Color color) const;

  std::string text_;
  std::string placeholder_;
  Color textColor_ = Color::black();
  Font font_ = Font::systemFont(17);
  TextAlignment alignment_ = TextAlignment::left;
  std::shared_ptr<View> leftView_;
  ViewMode leftViewMode_ = ViewMode::never;
  std::weak_ptr<TextFieldDelegate> delegate_;
  std::shared_ptr<View> inputView_;
  std::size_t caret_ = 0;
  bool editing_ = false;
};

}  // namespace ui
