#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace screens {

// What sets one onboarding page apart from the others; texts are lookup keys.
struct OnboardingPage {
  std::string picture;
  std::string title;
  double titleSize;  // nominal, scaled by `fontScale`
  std::string description;
  std::string indicator;
};

// Lays out the page shared by the three onboarding screens on `root`: the
// picture, the title, the description, the page indicator and the Next
// button, which is returned for the page to wire.
std::shared_ptr<ui::Button> setupOnboardingPage(ui::View& root, const OnboardingPage& page);

// The first onboarding page: copying a link.
class Onboarding1VC : public ui::ViewController {
 public:
  void viewDidLoad() override;
  void setupUI();
  void nextButtonClicked();
};

}  // namespace screens
