#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace screens {

// Shows `to` over `from` the app's way: full screen, animated, sliding in
// towards the left and, when it is dismissed, out towards the right.
void presentScreen(ui::ViewController& from, std::shared_ptr<ui::ViewController> to);

}  // namespace screens
