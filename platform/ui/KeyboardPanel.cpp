/*
 * Builds a keyboard panel of labelled key caps laid out in phone-like rows. A panel made by
 * followingKeyboard slides into the key window on the show notification and back down on the hide
 * one, then removes itself unless it was shown again.
 */
#include "platform/ui/KeyboardPanel.h"

#include <algorithm>
#include <array>

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr Color kPanelColor{0.82, 0.83, 0.86, 1};
constexpr Color kLetterKeyColor = Color::white();
constexpr Color kFunctionKeyColor{0.67, 0.69, 0.73, 1};
constexpr Color kKeyTitleColor{0.1, 0.1, 0.1, 1};

constexpr double kMargin = 3;
constexpr double kKeyGap = 6;
constexpr double kRowGap = 11;
constexpr double kCornerRadius = 5;

// Four rows as the phone shows them; the wide keys of the last two rows are
// laid out by their share of the row.
const std::array<std::vector<const char*>, 4> kRows = {{
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
    {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
    {"⇧", "z", "x", "c", "v", "b", "n", "m", "⌫"},
    {"123", "space", "return"},
}};

bool isLetterKey(const std::string& title) {
  // size() counts bytes, so in UTF-8 the multi-byte ⇧ and ⌫ fail this test and get the darker
  // function colour.
  return title.size() == 1;
}

// "123", "space" and "return" are spelled out in a smaller face.
bool isWordKey(const std::string& title) {
  return title == "123" || title == "space" || title == "return";
}

}  // namespace

KeyboardPanel::KeyboardPanel() {
  setBackgroundColor(kPanelColor);
  for (const auto& row : kRows) {
    // Each row is opened before its caps because addKeyCap appends to rows_.back().
    rows_.emplace_back();
    for (const char* title : row)
      addKeyCap(title);
  }
}

std::shared_ptr<KeyboardPanel> KeyboardPanel::followingKeyboard() {
  auto panel = std::make_shared<KeyboardPanel>();
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Only this factory registers the observers; a panel from the plain constructor never follows
  // the keyboard.
  center.addObserver(panel, Keyboard::willShowNotification, &KeyboardPanel::keyboardWillShow);
  center.addObserver(panel, Keyboard::willHideNotification, &KeyboardPanel::keyboardWillHide);
  return panel;
}

void KeyboardPanel::addKeyCap(const std::string& title) {
  auto cap = std::make_shared<View>();
  const bool plain = isLetterKey(title) || title == "space";
  cap->setBackgroundColor(plain ? kLetterKeyColor : kFunctionKeyColor);
  cap->layer().setCornerRadius(kCornerRadius);
  auto label = std::make_shared<Label>();
  label->setText(title);
  label->setTextAlignment(TextAlignment::center);
  label->setTextColor(kKeyTitleColor);
  label->setFont(Font::systemFont(isWordKey(title) ? 16 : 22));
  cap->addSubview(label);
  addSubview(cap);
  rows_.back().push_back({std::move(cap), std::move(label)});
}

void KeyboardPanel::layoutKeys() {
  const Rect area = bounds().insetBy(kMargin, 2 * kMargin);
  // The keys take the top of the panel; the rest is the phone's bottom bar.
  const double rowHeight = std::min(42.0, (area.height() * 0.8 - 3 * kRowGap) / 4);
  // Ten letters and nine gaps fill the row; a 390-wide panel leaves 384, so (384 - 54) / 10 = 33.
  const double letterWidth = (area.width() - 9 * kKeyGap) / 10;
  double y = area.minY() + kRowGap;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const auto& row = rows_[r];
    std::vector<double> widths(row.size(), letterWidth);
    if (r == 2) {
      // Shift and delete split what seven letters and eight gaps leave: (384 - 231 - 48) / 2 =
      // 52.5.
      widths.front() = widths.back() = (area.width() - 7 * letterWidth - 8 * kKeyGap) / 2;
    } else if (r == 3) {
      widths = {letterWidth * 2.4, 0, letterWidth * 2.4};
      // Space takes the rest after two 2.4-letter keys and two gaps: 384 - 79.2 - 79.2 - 12 =
      // 213.6.
      widths[1] = area.width() - widths[0] - widths[2] - 2 * kKeyGap;
    }
    double rowWidth = (row.size() - 1) * kKeyGap;
    for (double width : widths)
      rowWidth += width;
    // Each row is centred; the nine keys of the second row span 345 of 384, so that row is inset
    // 19.5 on each side.
    double x = area.midX() - rowWidth / 2;
    for (std::size_t k = 0; k < row.size(); ++k) {
      row[k].cap->setFrame({x, y, widths[k], rowHeight});
      row[k].label->setFrame({0, 0, widths[k], rowHeight});
      x += widths[k] + kKeyGap;
    }
    y += rowHeight + kRowGap;
  }
}

void KeyboardPanel::keyboardWillShow(const foundation::Notification& notification) {
  auto window = Window::keyWindow();
  auto it = notification.userInfo.find(Keyboard::frameEndUserInfoKey);
  // With no key window or no frame in the payload, the panel stays where it is.
  if (!window || it == notification.userInfo.end())
    return;
  std::optional<Rect> end = Keyboard::rect(it->second);
  if (!end)
    return;
  auto self = std::static_pointer_cast<KeyboardPanel>(shared_from_this());
  // On the first show the panel is placed below the window without animation before being added,
  // so the animated setFrame slides it up; a panel already attached is only raised.
  if (superview().get() != window.get()) {
    // Starts just below the window's bottom edge and rises from there.
    View::performWithoutAnimation(
        [&] { setFrame(end->offsetBy(0, window->bounds().maxY() - end->minY())); });
    window->addSubview(self);
  } else {
    window->bringSubviewToFront(self);
  }
  shown_ = true;
  View::animate(Keyboard::kAnimationDuration, [&] { setFrame(*end); });
}

void KeyboardPanel::keyboardWillHide(const foundation::Notification& notification) {
  if (!shown_)
    return;
  shown_ = false;
  // By default the panel drops by its own height, and a readable frame in the notification
  // replaces that end.
  Rect end = frame().offsetBy(0, frame().height());
  auto it = notification.userInfo.find(Keyboard::frameEndUserInfoKey);
  if (it != notification.userInfo.end())
    end = Keyboard::rect(it->second).value_or(end);
  // The completion captures the panel weakly, so a panel released during the slide is not kept
  // alive just to be removed.
  std::weak_ptr<KeyboardPanel> weak = std::static_pointer_cast<KeyboardPanel>(shared_from_this());
  View::animate(
      Keyboard::kAnimationDuration, [&] { setFrame(end); },
      [weak](bool) {
        // A field that took focus during the slide keeps the panel up.
        if (auto panel = weak.lock(); panel && !panel->shown_)
          panel->removeFromSuperview();
      });
}

}  // namespace ui
