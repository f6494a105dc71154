#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/media/Player.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "store/Video.h"

namespace screens {

// A count as a short text: "999", "1.0K", "1.3M"; negative counts in full.
std::string formatCount(std::int64_t count);

// Plays one repost in a loop over its cover, with its four counts, a back
// button, a trash button and, while sharing is switched on, a share button.
class PreviewVC : public ui::ViewController {
 public:
  PreviewVC();

  void viewDidLoad() override;

  void setupUI();
  void trashBtnClicked();
  void playPauseClicked();
  void btnBackClicked();
  void playerItemDidReachEnd(const foundation::Notification& notification);
  void setupStatistics();
  void saveButtonClicked();
  void shareButtonClicked();

  std::shared_ptr<ui::Label> postViews = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> postLikes = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> postShares = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> postComments = std::make_shared<ui::Label>();
  const std::shared_ptr<ui::ImageView> viewImg = std::make_shared<ui::ImageView>();
  const std::shared_ptr<ui::ImageView> likeImg = std::make_shared<ui::ImageView>();
  const std::shared_ptr<ui::ImageView> shareImg = std::make_shared<ui::ImageView>();
  const std::shared_ptr<ui::ImageView> commentImg = std::make_shared<ui::ImageView>();
  const std::shared_ptr<ui::ImageView> coverImage = std::make_shared<ui::ImageView>();
  std::shared_ptr<media::Player> player = std::make_shared<media::Player>();
  std::shared_ptr<store::Video> choosenVideo = std::make_shared<store::Video>();

 private:
  // The save's callbacks, each bound with what it captures.
  void photoSaveBlock(const foundation::URL& fileURL);
  static void assetChangeBlock(const foundation::URL& fileURL);
  void photoSaveCompletionHandler(bool success, const std::optional<foundation::Error>& error);
  void savedAlertBlock();
  // One statistics chip: its icon, its count and a caption under the count.
  void setupChip(const std::shared_ptr<ui::ImageView>& icon,
                 const std::shared_ptr<ui::Label>& count, const std::string& image, double x,
                 double y, double iconHeight, std::int64_t value, const std::string& caption);
};

}  // namespace screens
