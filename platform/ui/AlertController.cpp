/*
 * Builds an alert's view on load: a dimmed full-screen root and a fixed-width box holding the
 * wrapped title and message labels. The action buttons are placed below a running y position,
 * which also sets the box's height before the box is centred on the screen. Each button calls
 * actionTapped through a weak pointer. The first valid tap dismisses the alert and runs that
 * action's handler in the dismissal's completion.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {
namespace {

constexpr double kPadding = 16;
constexpr double kButtonHeight = 44;
constexpr double kSeparator = 0.5;
constexpr Color kBoxColor{0.96, 0.96, 0.96, 1};
constexpr Color kDestructiveColor{1, 0.231, 0.188, 1};

// Sizes the label by measuring the wrapped text at the given width. Empty text gets height 0, so
// it takes no space. The frame starts at y 0, and the caller shifts it into place.
std::shared_ptr<Label> makeLabel(const std::string& text, const Font& font, double width) {
  auto label = std::make_shared<Label>();
  label->setText(text);
  label->setFont(font);
  label->setTextAlignment(TextAlignment::center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::byWordWrapping);
  const Size size = TextMeasurer::current().measure(label->displayedText(), width, 0);
  label->setFrame({kPadding, 0, width, text.empty() ? 0 : size.height});
  return label;
}

}  // namespace

AlertController::AlertController(std::string title, std::string message, AlertStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
}

void AlertController::addAction(AlertAction action) {
  actions_.push_back(std::move(action));
}

void AlertController::loadView() {
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setBackgroundColor(Color::dimming());
  setView(root);

  const double textWidth = kBoxWidth - 2 * kPadding;
  auto box = std::make_shared<View>();
  box->setBackgroundColor(kBoxColor);
  box->layer().setCornerRadius(14);
  box->setClipsToBounds(true);

  // Example: a title 22 points tall and a message 16 points tall put the title at 20–42, the
  // message at 44–60 and the buttons at 80. Two actions then make the box 124.5 points tall; three
  // make it 213.5.
  double y = kPadding + 4;
  auto titleLabel = makeLabel(title_, Font::systemFont(17, Font::Weight::semibold), textWidth);
  titleLabel->setFrame(titleLabel->frame().offsetBy(0, y));
  // The two-point gap follows only a non-empty title.
  y = titleLabel->frame().maxY() + (title_.empty() ? 0 : 2);
  auto messageLabel = makeLabel(message_, Font::systemFont(13), textWidth);
  messageLabel->setFrame(messageLabel->frame().offsetBy(0, y));
  y = messageLabel->frame().maxY() + kPadding + 4;
  box->addSubview(titleLabel);
  box->addSubview(messageLabel);

  // Two actions stand side by side; one or more than two stack.
  const bool sideBySide = actions_.size() == 2;
  const double buttonWidth = sideBySide ? kBoxWidth / 2 : kBoxWidth;
  const std::weak_ptr<ViewController> weakSelf = weak_from_this();
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const AlertAction& action = actions_[i];
    const double x = sideBySide ? buttonWidth * static_cast<double>(i) : 0;
    // Side by side, both buttons share one row top. Stacked, each row sits 44.5 points below the
    // one before.
    const double top = sideBySide ? y : y + static_cast<double>(i) * (kButtonHeight + kSeparator);
    auto separator = std::make_shared<View>(Rect{0, top, kBoxWidth, kSeparator});
    separator->setBackgroundColor(Color::separator());
    box->addSubview(separator);
    // The vertical divider goes at the box's midpoint (135 points), between the two side-by-side
    // buttons.
    if (sideBySide && i == 1) {
      auto divider =
          std::make_shared<View>(Rect{buttonWidth, top, kSeparator, kButtonHeight + kSeparator});
      divider->setBackgroundColor(Color::separator());
      box->addSubview(divider);
    }
    auto button = std::make_shared<Button>(Rect{x, top + kSeparator, buttonWidth, kButtonHeight});
    button->setTitle(action.title, ControlState::normal);
    button->setTitleColor(
        action.style == AlertActionStyle::destructive ? kDestructiveColor : Color::systemBlue(),
        ControlState::normal);
    button->setTitleFont(Font::systemFont(17, action.style == AlertActionStyle::cancel
                                                  ? Font::Weight::semibold
                                                  : Font::Weight::regular));
    button->addTarget(
        weakSelf,
        [weakSelf, i] {
          if (auto self = std::static_pointer_cast<AlertController>(weakSelf.lock()))
            self->actionTapped(i);
        },
        ControlEvent::touchUpInside);
    box->addSubview(button);
    buttons_.push_back(button);
  }
  // With no actions, the box ends at y and holds only the texts.
  const std::size_t rows = sideBySide ? 1 : actions_.size();
  const double height = y + static_cast<double>(rows) * (kButtonHeight + kSeparator);
  const Rect bounds = root->bounds();
  box->setFrame({bounds.midX() - kBoxWidth / 2, bounds.midY() - height / 2, kBoxWidth, height});
  root->addSubview(box);
}

void AlertController::actionTapped(std::size_t index) {
  // Only the first tap with an index in range acts; later taps during the dismissal are ignored.
  if (actionTaken_ || index >= actions_.size())
    return;
  actionTaken_ = true;
  // The handler is copied out so the completion owns it and runs it after the alert is gone. An
  // empty handler is skipped.
  auto handler = actions_[index].handler;
  dismiss(true, [handler = std::move(handler)] {
    if (handler)
      handler();
  });
}

}  // namespace ui
