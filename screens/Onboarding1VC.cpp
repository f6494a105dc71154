/*
 * Builds the first of the three onboarding pages with a layout routine that the other two pages
 * also call, each passing its own picture, text keys, title size and indicator. Each page's
 * viewDidLoad first records the screen metrics from its root view, then lays the page out in
 * fractions of them, then wires the returned Next button to present the following page.
 */
#include "screens/Onboarding1VC.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/Onboarding2VC.h"
#include "screens/Presentation.h"
#include "screens/ScreenMetrics.h"

namespace screens {

namespace {

// Looks the key up in the main bundle's strings; the page's title and description fields are
// passed through it as keys.
std::string localized(const std::string& key) {
  return foundation::Bundle::main().localizedString(key);
}

// The named face, or `fallback` when the face is not in the font map.
ui::Font fontOr(const std::string& face, double size, const ui::Font& fallback) {
  // The fallback is the widget's current font, so a missing face keeps the old font at its own
  // size, not the scaled one.
  return ui::Font::named(face, size).value_or(fallback);
}

}  // namespace

// Every frame is a fraction of the stored screen size, so the metrics must be set before this
// runs; with H = 800 the bands are picture 28–388, title 420–460, description 464–556, indicator
// 600–604 and button 696–748.
std::shared_ptr<ui::Button> setupOnboardingPage(ui::View& root, const OnboardingPage& page) {
  const double W = screenWidth;
  const double H = screenHeight;
  root.setBackgroundColor(ui::Color::white());

  auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 0.035 * H, W, 0.45 * H});
  picture->setImage(ui::Image::named(page.picture));
  root.addSubview(picture);

  auto title = std::make_shared<ui::Label>(ui::Rect{0.1 * W, 0.525 * H, 0.8 * W, 0.05 * H});
  title->setTextColor({0.23, 0.23, 0.23, 1.0});
  title->setText(localized(page.title));
  title->setTextAlignment(ui::TextAlignment::left);
  // A nominal 28 on an 800-point-tall screen gives 28 × 0.92 = 25.76 points.
  title->setFont(fontOr("Avenir-Medium", page.titleSize * fontScale, title->font()));
  root.addSubview(title);

  auto description = std::make_shared<ui::Label>(ui::Rect{0.1 * W, 0.58 * H, 0.8 * W, 0.115 * H});
  description->setTextColor({0.35, 0.36, 0.39, 1.0});
  description->setText(localized(page.description));
  description->setTextAlignment(ui::TextAlignment::left);
  description->setNumberOfLines(4);
  description->setFont(fontOr("Avenir-Light", 18 * fontScale, description->font()));
  root.addSubview(description);

  auto indicator =
      std::make_shared<ui::ImageView>(ui::Rect{0.45 * W, 0.75 * H, 0.1 * W, 0.005 * H});
  indicator->setImage(ui::Image::named(page.indicator));
  root.addSubview(indicator);

  auto next = std::make_shared<ui::Button>(ui::Rect{0.175 * W, 0.87 * H, 0.65 * W, 0.065 * H});
  next->setTitle(localized("Next"), ui::ControlState::normal);
  next->setTitleColor(ui::Color::white(), ui::ControlState::normal);
  next->setBackgroundImage(ui::Image::named("btn_onboarding_next"), ui::ControlState::normal);
  next->setContentVerticalAlignment(ui::ContentVerticalAlignment::center);
  next->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::center);
  next->setTitleFont(fontOr("Avenir-Medium", 22 * fontScale, next->titleFont()));
  root.addSubview(next);
  return next;
}

void Onboarding1VC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Must precede setupUI, whose layout reads the globals this fills; before the first call they
  // are all zero.
  setScreenMetrics(*view());
  setupUI();
}

void Onboarding1VC::setupUI() {
  auto next = setupOnboardingPage(
      *view(),
      {"img_onboarding1", "Just Copy Link", 28,
       "Copy the link of the video you want to share and we\u2019ll do the rest!", "img_slider1"});
  // shared_from_this needs this controller to be owned by a shared_ptr by the time setupUI runs.
  next->addTarget(std::static_pointer_cast<Onboarding1VC>(shared_from_this()),
                  &Onboarding1VC::nextButtonClicked, ui::ControlEvent::touchUpInside);
}

void Onboarding1VC::nextButtonClicked() {
  presentScreen(*this, std::make_shared<Onboarding2VC>());
}

}  // namespace screens
