/*
 * Shows a rating prompt at most once per run, over whichever screen is on top of the key window.
 * `requestReview` finds that screen by following presented controllers up from the root and
 * presents a new controller. `loadView` builds a dimmed full-screen root with a centred box
 * holding a title, a hint, a row of star buttons and a close button. Tapping a star sets
 * `rating_`, fills the stars up to it and turns the close button into "Submit". Closing dismisses
 * the prompt once.
 */
#include "platform/ui/StoreReviewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Fixed layout of the box in points, and its fill colour.
constexpr const char* kAppName = "Reclip";
constexpr double kBoxWidth = 270;
constexpr double kBoxHeight = 190;
constexpr double kStarSize = 36;
constexpr double kButtonHeight = 44;
constexpr Color kBoxColor{0.96, 0.96, 0.96, 1};

// Set by the first request of the run.
bool requested = false;

// A label with the given frame, text and font, its text centred horizontally.
std::shared_ptr<Label> centredLabel(Rect frame, const std::string& text, Font font) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setFont(font);
  label->setTextAlignment(TextAlignment::center);
  return label;
}

}  // namespace

void StoreReviewController::forgetRequest() {
  requested = false;
}

// The once-per-run flag is set only after a screen to present over has been found, so a request
// made with no key window or no root controller does not use up the run's prompt.
void StoreReviewController::requestReview() {
  if (requested)
    return;
  std::shared_ptr<Window> window = Window::keyWindow();
  std::shared_ptr<ViewController> top = window ? window->rootViewController() : nullptr;
  if (!top)
    return;
  // Walks to the topmost presented controller so the prompt covers whatever is showing now.
  while (auto presented = top->presentedViewController())
    top = presented;
  requested = true;
  top->present(std::make_shared<StoreReviewController>(), true);
}

StoreReviewController::StoreReviewController() {
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
}

void StoreReviewController::loadView() {
  // The dimmed root is sized to the main screen's bounds, not to the presenting view.
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setBackgroundColor(Color::dimming());
  setView(root);

  const Rect bounds = root->bounds();
  // Centred on the root; on a 390x844 screen the box sits at (60, 327), 270 by 190.
  auto box = std::make_shared<View>(
      Rect{bounds.midX() - kBoxWidth / 2, bounds.midY() - kBoxHeight / 2, kBoxWidth, kBoxHeight});
  box->setBackgroundColor(kBoxColor);
  box->layer().setCornerRadius(14);
  box->setClipsToBounds(true);
  root->addSubview(box);

  box->addSubview(centredLabel({16, 18, kBoxWidth - 32, 22},
                               std::string("Enjoying ") + kAppName + "?",
                               Font::systemFont(17, Font::Weight::semibold)));
  box->addSubview(
      centredLabel({16, 42, kBoxWidth - 32, 36}, "Tap a star to rate it.", Font::systemFont(13)));

  // `shared_from_this` needs the controller to be owned by a `shared_ptr`, as `requestReview` does
  // with `make_shared`.
  auto self = std::static_pointer_cast<StoreReviewController>(shared_from_this());
  const std::weak_ptr<StoreReviewController> weakSelf = self;
  // Centres the star row: with 5 stars of 36 points, (270 - 180) / 2 = 45, so the stars start at x
  // 45, 81, 117, 153 and 189.
  const double starsLeft = (kBoxWidth - kStarCount * kStarSize) / 2;
  for (int i = 0; i < kStarCount; ++i) {
    auto star = std::make_shared<Button>(Rect{starsLeft + i * kStarSize, 86, kStarSize, kStarSize});
    star->setTitle("\u2606", ControlState::normal);
    star->setTitle("\u2605", ControlState::selected);
    star->setTitleColor(Color::systemBlue(), ControlState::normal);
    star->setTitleFont(Font::systemFont(28));
    // The action holds the controller weakly, so buttons the controller owns do not keep it alive;
    // a tap after it has gone does nothing.
    star->addTarget(
        weakSelf,
        [weakSelf, i] {
          if (auto strong = weakSelf.lock())
            strong->starTapped(i);
        },
        ControlEvent::touchUpInside);
    box->addSubview(star);
    stars_.push_back(star);
  }

  // The button fills the bottom 44 points (from y 146), with a half-point separator just above it
  // at y 145.5.
  const double buttonTop = kBoxHeight - kButtonHeight;
  auto line = std::make_shared<View>(Rect{0, buttonTop - 0.5, kBoxWidth, 0.5});
  line->setBackgroundColor(Color::separator());
  box->addSubview(line);
  closeButton_ = std::make_shared<Button>(Rect{0, buttonTop, kBoxWidth, kButtonHeight});
  closeButton_->setTitle("Not Now", ControlState::normal);
  closeButton_->setTitleColor(Color::systemBlue(), ControlState::normal);
  closeButton_->setTitleFont(Font::systemFont(17));
  closeButton_->addTarget(self, &StoreReviewController::closeTapped, ControlEvent::touchUpInside);
  box->addSubview(closeButton_);
}

// Index 2 gives rating 3 and selects stars 0 to 2; every later star is unselected, so tapping a
// lower star lowers the rating.
void StoreReviewController::starTapped(int index) {
  rating_ = index + 1;
  for (int i = 0; i < kStarCount; ++i)
    stars_[static_cast<std::size_t>(i)]->setSelected(i < rating_);
  closeButton_->setTitle("Submit", ControlState::normal);
  closeButton_->setTitleFont(Font::systemFont(17, Font::Weight::semibold));
}

void StoreReviewController::closeTapped() {
  // The flag makes a second tap during the dismiss animation do nothing, so the controller is
  // dismissed only once.
  if (closing_)
    return;
  closing_ = true;
  dismiss(true);
}

}  // namespace ui
