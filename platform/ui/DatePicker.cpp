/*
 * Holds the picked date, starting at now; setDate redraws and sends valueChanged only when the
 * date actually differs.
 */
#include "platform/ui/DatePicker.h"

namespace ui {

DatePicker::DatePicker() : date_(foundation::Date::now()) {}

void DatePicker::setDate(foundation::Date date) {
  if (date == date_)
    return;
  date_ = date;
  setNeedsDisplay();
  sendActions(ControlEvent::valueChanged);
}

}  // namespace ui
