/*
 * Builds and runs the share sheet. loadView lays out a dimming view, a rounded panel with a header
 * and one button per offered activity, and a separate cancel panel, all placed from the bottom of
 * the main screen. The appearance callbacks move the dimming in step with the cover transition.
 * Each button reaches the controller through a weak pointer. The first tap on any button sets
 * chosen_, so a sheet carries out at most one choice, and the chosen activity runs in the
 * dismissal's completion, after the sheet is gone.
 */
#include "platform/ui/ActivityViewController.h"

#include <algorithm>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

constexpr double kMargin = 8;
constexpr double kBottomMargin = 28;
constexpr double kHeaderHeight = 44;
constexpr double kRowHeight = 57;
constexpr double kSeparator = 0.5;
constexpr double kCornerRadius = 13;
constexpr Color kPanelColor{0.97, 0.97, 0.97, 1};
constexpr Color kHeaderColor{0.54, 0.54, 0.56, 1};

// The activities the desktop carries out, in the order offered.
constexpr ActivityType kDesktopActivities[] = {ActivityType::openInDefaultApp,
                                               ActivityType::copyToPasteboard};

// Only the two desktop activities reach this, so anything other than openInDefaultApp gets the
// copy title.
std::string title(ActivityType activity) {
  return activity == ActivityType::openInDefaultApp ? "Open With Default App" : "Copy File Path";
}

// File URLs give their local path; any other URL gives its full string.
std::string pathText(const foundation::URL& url) {
  return url.isFileURL() ? url.filePath().string() : url.absoluteString();
}

std::shared_ptr<View> makePanel(Rect frame) {
  auto panel = std::make_shared<View>(frame);
  panel->setBackgroundColor(kPanelColor);
  panel->layer().setCornerRadius(kCornerRadius);
  panel->setClipsToBounds(true);
  return panel;
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<foundation::URL> activityItems)
    : items_(std::move(activityItems)) {
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::coverVertical);
}

void ActivityViewController::loadView() {
  const Rect bounds = Screen::main().bounds();
  auto root = std::make_shared<View>(bounds);
  setView(root);
  dimming_ = std::make_shared<View>(bounds);
  dimming_->setBackgroundColor(Color::dimming());
  root->addSubview(dimming_);

  // Rebuilt on each load. With no items there are no rows, and the panel is the header alone.
  activities_.clear();
  for (ActivityType activity : kDesktopActivities)
    if (!items_.empty() &&
        std::find(excluded_.begin(), excluded_.end(), activity) == excluded_.end())
      activities_.push_back(activity);

  // Example: with two rows the panel is 44 + 2 × 57.5 = 159 points tall. Its bottom sits 8 points
  // above the cancel panel, whose bottom is 28 points above the screen's bottom.
  const double width = bounds.width() - 2 * kMargin;
  const double cancelTop = bounds.height() - kBottomMargin - kRowHeight;
  const double panelHeight =
      kHeaderHeight + static_cast<double>(activities_.size()) * (kSeparator + kRowHeight);
  auto panel = makePanel({kMargin, cancelTop - kMargin - panelHeight, width, panelHeight});

  // The header names what is shared: the file's name, or how many items.
  auto header = std::make_shared<Label>(Rect{0, 0, width, kHeaderHeight});
  // Exactly one item shows its last path component; zero or several items show a count, such as "3
  // Items".
  header->setText(items_.size() == 1 ? items_.front().lastPathComponent()
                                     : std::to_string(items_.size()) + " Items");
  header->setFont(Font::systemFont(13, Font::Weight::semibold));
  header->setTextColor(kHeaderColor);
  header->setTextAlignment(TextAlignment::center);
  panel->addSubview(header);

  // The button actions capture only this weak pointer, so the buttons inside the controller's own
  // view do not keep the controller alive. A tap after the controller is gone does nothing.
  const std::weak_ptr<ViewController> weakSelf = weak_from_this();
  double y = kHeaderHeight;
  for (ActivityType activity : activities_) {
    auto separator = std::make_shared<View>(Rect{0, y, width, kSeparator});
    separator->setBackgroundColor(Color::separator());
    panel->addSubview(separator);
    auto button = std::make_shared<Button>(Rect{0, y + kSeparator, width, kRowHeight});
    button->setTitle(title(activity), ControlState::normal);
    button->setTitleColor(Color::systemBlue(), ControlState::normal);
    button->setTitleFont(Font::systemFont(20));
    button->addTarget(
        weakSelf,
        [weakSelf, activity] {
          if (auto self = std::static_pointer_cast<ActivityViewController>(weakSelf.lock()))
            self->perform(activity);
        },
        ControlEvent::touchUpInside);
    panel->addSubview(button);
    buttons_.push_back(button);
    // Each row has a hairline separator above its button, so rows advance by 57.5 points.
    y += kSeparator + kRowHeight;
  }
  root->addSubview(panel);

  auto cancelPanel = makePanel({kMargin, cancelTop, width, kRowHeight});
  auto cancel = std::make_shared<Button>(Rect{0, 0, width, kRowHeight});
  cancel->setBackgroundColor(Color::white());
  cancel->setTitle("Cancel", ControlState::normal);
  cancel->setTitleColor(Color::systemBlue(), ControlState::normal);
  cancel->setTitleFont(Font::systemFont(20, Font::Weight::semibold));
  cancel->addTarget(
      weakSelf,
      [weakSelf] {
        // Cancel shares chosen_ with the activity rows. After any choice, a cancel tap is ignored
        // and dismiss is requested only once.
        auto self = std::static_pointer_cast<ActivityViewController>(weakSelf.lock());
        if (self && !self->chosen_) {
          self->chosen_ = true;
          self->dismiss(true);
        }
      },
      ControlEvent::touchUpInside);
  cancelPanel->addSubview(cancel);
  root->addSubview(cancelPanel);
  buttons_.push_back(cancel);
}

void ActivityViewController::viewWillAppear(bool animated) {
  if (!animated) {
    placeDimming(true);
    return;
  }
  // Places the dimming at its starting point without animating, so the animation that follows
  // moves and fades it from there rather than from wherever it last was.
  View::performWithoutAnimation([this] { placeDimming(false); });
  View::animate(kCoverDuration, [this] { placeDimming(true); });
}

void ActivityViewController::viewWillDisappear(bool animated) {
  // When the disappearance is not animated, the dimming is left as it is.
  if (animated)
    View::animate(kCoverDuration, [this] { placeDimming(false); });
}

void ActivityViewController::placeDimming(bool shown) {
  // The cover moves the root a screen's height in the same time and curve;
  // moving the dimming the other way keeps it still on the screen.
  const Rect bounds = view()->bounds();
  dimming_->setFrame(shown ? bounds : bounds.offsetBy(0, -bounds.height()));
  dimming_->setAlpha(shown ? 1 : 0);
}

void ActivityViewController::perform(ActivityType activity) {
  if (chosen_)
    return;
  chosen_ = true;
  // The items are copied into the completion, which runs once the sheet has been dismissed.
  dismiss(true, [items = items_, activity] {
    if (activity == ActivityType::openInDefaultApp) {
      // Open: file URLs go to the document opener and any other URL to the general opener, one
      // call per item.
      for (const auto& item : items) {
        if (item.isFileURL())
          Application::shared().openDocument(item);
        else
          Application::shared().open(item);
      }
      return;
    }
    // Copy: the paths are joined with single newlines, with none before the first or after the
    // last.
    std::string text;
    for (const auto& item : items) {
      if (!text.empty())
        text += '\n';
      text += pathText(item);
    }
    Pasteboard::general().setString(text);
  });
}

}  // namespace ui
