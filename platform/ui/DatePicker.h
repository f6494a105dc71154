#pragma once

#include "platform/foundation/Date.h"
#include "platform/ui/Control.h"

namespace ui {

// Chooses a date (shown as a text field's input view); sends value changed.
class DatePicker : public Control {
 public:
  DatePicker();

  foundation::Date date() const { return date_; }
  void setDate(foundation::Date date);

 private:
  foundation::Date date_;
};

}  // namespace ui
