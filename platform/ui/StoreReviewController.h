#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace ui {

// The store's rating prompt for the app: a small box over the current screen
// with the app's name, five stars and "Not Now". It sends nothing anywhere.
class StoreReviewController : public ViewController {
 public:
  static constexpr int kStarCount = 5;

  // Shows the prompt over the screen on top of the key window, at most once
  // per run; later requests, or one with no screen to show over, do nothing.
  static void requestReview();
  // Lets the next request show the prompt again, as in a new run.
  static void forgetRequest();

  StoreReviewController();

  void loadView() override;

  // The stars, left to right, and the button that closes the prompt (after the view loaded).
  const std::vector<std::shared_ptr<Button>>& starButtons() const { return stars_; }
  const std::shared_ptr<Button>& closeButton() const { return closeButton_; }
  // How many stars the user chose; 0 until one is tapped.
  int rating() const { return rating_; }

 private:
  void starTapped(int index);
  void closeTapped();

  std::vector<std::shared_ptr<Button>> stars_;
  std::shared_ptr<Button> closeButton_;
  int rating_ = 0;
  bool closing_ = false;
};

}  // namespace ui
