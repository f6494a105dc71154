#pragma once

#include "platform/ui/ViewController.h"

namespace screens {

// The last onboarding page: saving reposts. Its Next marks onboarding as
// done and opens the home screen.
class Onboarding3VC : public ui::ViewController {
 public:
  void viewDidLoad() override;
  void setupUI();
  void nextButtonClicked();
};

}  // namespace screens
