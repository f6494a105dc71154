/*
 * Helpers that screens attach to views: they keep direct button children from dimming their
 * images, run a shared click callback, and finish date entry on a text field from its picker.
 */
#include "screens/ViewExtensions.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"

namespace screens {

std::function<void()> onClickHandler = [] {};

void disableButtonHighlighting(ui::View& view) {
  for (const auto& subview : view.subviews()) {
    if (auto* button = dynamic_cast<ui::Button*>(subview.get()))
      button->setAdjustsImageWhenHighlighted(false);
  }
}

void onClickAction(ui::View&) {
  onClickHandler();
}

void dateSelected(ui::TextField& textField) {
  // A field whose input view is not a date picker casts to null and is left untouched.
  const auto* picker = dynamic_cast<const ui::DatePicker*>(textField.inputView().get());
  if (!picker)
    return;
  textField.setText(foundation::DateFormatter("MM/dd/yyyy").string(picker->date()));
  textField.endEditing(true);
}

void tapCancel(ui::TextField& textField) {
  textField.endEditing(true);
}

}  // namespace screens
