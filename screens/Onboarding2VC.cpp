/*
 * Builds the second onboarding page through the shared layout routine, after taking the screen
 * metrics from its own root view, and presents the third page when Next is tapped.
 */
#include "screens/Onboarding2VC.h"

#include "screens/Onboarding1VC.h"
#include "screens/Onboarding3VC.h"
#include "screens/Presentation.h"
#include "screens/ScreenMetrics.h"

namespace screens {

void Onboarding2VC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setScreenMetrics(*view());
  setupUI();
}

void Onboarding2VC::setupUI() {
  // This title is longer than the others, so it is set smaller.
  auto next = setupOnboardingPage(
      *view(), {"img_onboarding2", "View Analysis Of The Video", 26,
                "The detailed analysis of the repost video and all the information will be "
                "shown to you.",
                "img_slider2"});
  // The target holds a shared pointer to this page, so the page must already be shared-owned.
  next->addTarget(std::static_pointer_cast<Onboarding2VC>(shared_from_this()),
                  &Onboarding2VC::nextButtonClicked, ui::ControlEvent::touchUpInside);
}

void Onboarding2VC::nextButtonClicked() {
  presentScreen(*this, std::make_shared<Onboarding3VC>());
}

}  // namespace screens
