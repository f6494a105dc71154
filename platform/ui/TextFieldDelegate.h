#pragma once

namespace ui {

class TextField;

// What a text field asks and tells its delegate; every method has a default.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Return pressed; true lets the field handle it (it does nothing more).
  virtual bool textFieldShouldReturn(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual void textFieldDidEndEditing(TextField&) {}
};

}  // namespace ui
