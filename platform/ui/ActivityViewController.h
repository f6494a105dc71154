#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Button;

// What a share sheet can do with its items. The desktop carries out the last
// two; the others are the phone's and can only be excluded.
enum class ActivityType {
  assignToContact,
  print,
  addToReadingList,
  openInIBooks,
  saveToCameraRoll,
  openInDefaultApp,
  copyToPasteboard,
};

// The share sheet: a panel from the bottom of the screen with what the
// desktop can do with the items ("Open With Default App", "Copy File Path")
// and "Cancel". Presented over the current screen, which stays visible under
// a dimming that fades in and out while the panels slide; choosing a row
// closes the sheet, then carries it out.
class ActivityViewController : public ViewController {
 public:
  explicit ActivityViewController(std::vector<foundation::URL> activityItems);

  const std::vector<foundation::URL>& activityItems() const { return items_; }
  const std::vector<ActivityType>& excludedActivityTypes() const { return excluded_; }
  void setExcludedActivityTypes(std::vector<ActivityType> types) { excluded_ = std::move(types); }

  // The activities offered, in the order shown (after the view loaded).
  const std::vector<ActivityType>& activities() const { return activities_; }
  // One button per activity, then the cancel button (after the view loaded).
  const std::vector<std::shared_ptr<Button>>& activityButtons() const { return buttons_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void perform(ActivityType activity);
  // Shows the dimming over the screen, or clear where the cover starts.
  void placeDimming(bool shown);

  std::vector<foundation::URL> items_;
  std::vector<ActivityType> excluded_;
  std::vector<ActivityType> activities_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<View> dimming_;
  bool chosen_ = false;
};

}  // namespace ui
