#pragma once

#include <functional>

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace screens {

// A process-wide callback that `onClickAction` runs; it does nothing.
extern std::function<void()> onClickHandler;

// Stops the direct button subviews of `view` from dimming their images while
// pressed. Buttons deeper in the tree are left as they are.
void disableButtonHighlighting(ui::View& view);

// Runs `onClickHandler`.
void onClickAction(ui::View& view);

// With a date picker as input view: shows its date as "MM/dd/yyyy" (device
// time zone) and ends editing. Otherwise does nothing.
void dateSelected(ui::TextField& textField);

// Ends editing on the field.
void tapCancel(ui::TextField& textField);

}  // namespace screens
