#pragma once

#include <optional>

namespace ui {

// The direction a slide moves the screens in.
enum class Slide { left, right, up, down };

// The modal transition of a screen, chosen by the direction of travel: one
// slide for presenting it and one for dismissing it.
struct TransitionAnimation {
  std::optional<Slide> presenting;
  std::optional<Slide> dismissing;

  static TransitionAnimation selectBy(Slide presenting, Slide dismissing) {
    return {presenting, dismissing};
  }
  static TransitionAnimation none() { return {}; }

  bool operator==(const TransitionAnimation&) const = default;
};

}  // namespace ui
