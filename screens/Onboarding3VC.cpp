/*
 * Builds the last onboarding page through the shared layout routine; its Next stores the
 * first-launch flag in the shared defaults, then presents the home screen with the slide
 * transition.
 */
#include "screens/Onboarding3VC.h"

#include "screens/HomeVC.h"
#include "screens/Onboarding1VC.h"
#include "screens/Presentation.h"
#include "screens/ScreenMetrics.h"
#include "screens/SharedHandles.h"

namespace screens {

void Onboarding3VC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setScreenMetrics(*view());
  setupUI();
}

void Onboarding3VC::setupUI() {
  auto next = setupOnboardingPage(
      *view(), {"img_onboarding3", "Save Feature", 28,
                "View the videos you repost and the users who own the videos in the saved "
                "section.",
                "img_slider3"});
  next->addTarget(std::static_pointer_cast<Onboarding3VC>(shared_from_this()),
                  &Onboarding3VC::nextButtonClicked, ui::ControlEvent::touchUpInside);
}

void Onboarding3VC::nextButtonClicked() {
  // From now on every launch opens the home screen.
  defaults().set("userFirst", "userFirst");
  // The flag is written before presenting, so it is already stored once the home screen appears.
  presentScreen(*this, std::make_shared<HomeVC>());
}

}  // namespace screens
