#pragma once

#include "platform/ui/ViewController.h"

namespace screens {

// The second onboarding page: the analysis of a repost.
class Onboarding2VC : public ui::ViewController {
 public:
  void viewDidLoad() override;
  void setupUI();
  void nextButtonClicked();
};

}  // namespace screens
