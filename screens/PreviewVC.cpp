/*
 * Presents one saved repost: viewDidLoad fills the screen metrics, then setupUI makes the chosen
 * video's counts non-negative and builds the card, the cover with a looping player laid over it
 * and the buttons, then setupStatistics lays out four count chips. The loop relies on the
 * end-of-play observer seeking the current item back to zero. Trash deletes the matching repost
 * from the store and the in-memory list, then dismisses. Share hands the Documents file to the
 * share sheet, and save runs a chain of callbacks that writes the file to the photo library and
 * confirms on the main queue.
 */
#include "screens/PreviewVC.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "retrieval/documentsFileURL.h"
#include "retrieval/isShareActive.h"
#include "screens/ScreenMetrics.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "store/urlValue.h"

namespace screens {

namespace {

std::string localized(const std::string& key) {
  return foundation::Bundle::main().localizedString(key);
}

void setFont(ui::Label& label, const std::string& face, double size) {
  if (auto font = ui::Font::named(face, size))
    label.setFont(*font);
}

// The smallest count has no positive counterpart; it becomes the largest.
std::int64_t magnitude(std::int64_t count) {
  if (count == std::numeric_limits<std::int64_t>::min())
    return std::numeric_limits<std::int64_t>::max();
  return count < 0 ? -count : count;
}

// The file's URL in Documents, or the fallback address when there is none.
foundation::URL localFileURL(const store::Video& video) {
  return store::urlValue(foundation::Value(retrieval::documentsFileURL(video.videoName)));
}

// One decimal after a full stop, whatever the locale.
std::string oneDecimal(double value) {
  char text[64];
  // Fixed notation with precision 1; to_chars writes no terminator, so the text ends at
  // result.ptr.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

}  // namespace

// Tests millions first, then thousands, each rounded to one decimal: 1250 gives 1.25 → round(12.5)
// = 13 → "1.3K", and 1340000 gives round(13.4) = 13 → "1.3M"; 999 and any negative fall through to
// the plain integer.
std::string formatCount(std::int64_t count) {
  const double d = static_cast<double>(count);
  if (const double millions = d / 1000000.0; millions >= 1.0)
    return oneDecimal(std::round(millions * 10) / 10) + "M";
  if (const double thousands = d / 1000.0; thousands >= 1.0)
    return oneDecimal(std::round(thousands * 10) / 10) + "K";
  return std::to_string(count);
}

PreviewVC::PreviewVC() = default;

void PreviewVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setScreenMetrics(*view());
  setupUI();
  // Runs after setupUI because it formats the counts that setupUI has already made non-negative,
  // and both need the metrics set above.
  setupStatistics();
}

void PreviewVC::setupUI() {
  const double W = screenWidth;
  const double H = screenHeight;
  const double fs = fontScale;
  const auto& root = view();
  // Held by the button, tap and notification targets; this screen must be shared-owned.
  auto self = std::static_pointer_cast<PreviewVC>(shared_from_this());

  // 1. Background.
  root->setBackgroundColor(ui::Color::white());

  // 2. Counts: negatives become their magnitude in the shared record only.
  choosenVideo->viewCount = magnitude(choosenVideo->viewCount);
  choosenVideo->commentCount = magnitude(choosenVideo->commentCount);
  choosenVideo->likeCount = magnitude(choosenVideo->likeCount);
  choosenVideo->shareCount = magnitude(choosenVideo->shareCount);

  // 3. The card.
  auto card = std::make_shared<ui::View>(ui::Rect{0.05 * W, 0.132 * H, 0.9 * W, 0.704 * H});
  card->setBackgroundColor(ui::Color::white());
  card->layer().setShadowColor(ui::Color{0.7, 0.7, 0.7, 1});
  card->layer().setShadowOpacity(0.35);
  card->layer().setShadowOffset({0, 0});
  card->layer().setShadowRadius(15);
  card->layer().setCornerRadius(10);
  root->addSubview(card);

  // 4. The cover.
  coverImage->setImage(ui::Image::fromData(choosenVideo->cover_image_data));
  coverImage->setFrame({0.12 * W, 0.16 * H, 0.76 * W, 0.48 * H});
  coverImage->layer().setCornerRadius(10);
  coverImage->setClipsToBounds(true);
  // Aspect fill with clipping, so the picture and the player layer inside it share the rounded
  // corners.
  coverImage->setContentMode(ui::ContentMode::scaleAspectFill);
  root->addSubview(coverImage);

  // 5. The file's address.
  const foundation::URL fileURL = localFileURL(*choosenVideo);

  // 6. The player, over the cover and clipped to its corners.
  player = std::make_shared<media::Player>(fileURL);
  // The member's default player is replaced here by one for the Documents file; this new player is
  // the one shown.
  auto playerLayer = ui::PlayerLayer::make(player);
  playerLayer->setVideoGravity(ui::ContentGravity::resizeAspectFill);
  // Same size as the cover's 0.76·W by 0.48·H frame, at origin 0, because a sublayer's frame is in
  // the cover's own coordinates.
  playerLayer->setFrame({0, 0, 0.76 * W, 0.48 * H});
  coverImage->layer().addSublayer(playerLayer);

  // 7. Play at once; at the end neither advance nor pause.
  player->play();
  // With no action at the end, the player is neither paused nor advanced, so the seek in
  // playerItemDidReachEnd restarts playback from zero.
  player->setActionAtItemEnd(media::ActionAtItemEnd::none);

  // 8. The tap.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(self, &PreviewVC::playPauseClicked);
  root->addGestureRecognizer(tap);

  // 9. The loop's observer; it keeps to this player's item.
  foundation::NotificationCenter::defaultCenter().addObserver(
      self, media::PlayerItem::kDidPlayToEndTimeNotification, &PreviewVC::playerItemDidReachEnd);

  // 10. The share button, only while sharing is switched on now.
  if (retrieval::isShareActive) {
    auto share = std::make_shared<ui::Button>();
    share->setTitle(localized("Share Video"), ui::ControlState::normal);
    share->setTitleColor(ui::Color::white(), ui::ControlState::normal);
    share->setBackgroundImage(ui::Image::named("btn_share"), ui::ControlState::normal);
    share->setFrame({0.1 * W, 0.9 * H, 0.8 * W, 0.055 * H});
    share->setContentVerticalAlignment(ui::ContentVerticalAlignment::center);
    share->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::center);
    if (auto font = ui::Font::named("Avenir-Medium", 18 * fs))
      share->setTitleFont(*font);
    share->addTarget(self, &PreviewVC::shareButtonClicked, ui::ControlEvent::touchUpInside);
    root->addSubview(share);
  }

  // 11. The back button.
  auto back = std::make_shared<ui::Button>();
  back->setBackgroundColor(ui::Color::clear());
  // Both sides are 0.125·W, so the button stays square on any aspect ratio.
  back->setFrame({0.025 * W, 0.06 * H, 0.125 * W, 0.125 * W});
  back->setBackgroundImage(ui::Image::named("btn_back"), ui::ControlState::normal);
  root->addSubview(back);
  back->addTarget(self, &PreviewVC::btnBackClicked, ui::ControlEvent::touchUpInside);

  // 12. The trash button, centred on the back button's line.
  auto trash = std::make_shared<ui::Button>();
  trash->setBackgroundColor(ui::Color::clear());
  trash->setFrame({0.83 * W, 0.075 * H, 0.125 * W, 0.125 * W});
  trash->setBackgroundImage(ui::Image::named("btn_trash"), ui::ControlState::normal);
  root->addSubview(trash);
  // With W = 400 and H = 800 the back button spans y 48–98, so the trash is moved to centre y = 73
  // instead of its frame's 85.
  trash->setCenter({trash->center().x, back->center().y});
  trash->addTarget(self, &PreviewVC::trashBtnClicked, ui::ControlEvent::touchUpInside);
}

void PreviewVC::trashBtnClicked() {
  // Removes only the first entry whose videoName matches the shown video; with no match nothing is
  // deleted and the screen stays.
  auto& list = store::videos();
  for (auto entry = list.begin(); entry != list.end(); ++entry) {
    if ((*entry)->videoName != choosenVideo->videoName)
      continue;
    // The store row is deleted through the entry before erase releases it; erase invalidates the
    // iterator, hence the immediate return.
    store::deleteVideo(**entry);
    list.erase(entry);
    dismiss(true);
    return;
  }
}

void PreviewVC::playPauseClicked() {
  player->play();
}

void PreviewVC::btnBackClicked() {
  dismiss(true);
}

void PreviewVC::playerItemDidReachEnd(const foundation::Notification& notification) {
  // Every end-of-play notification arrives here; it is acted on only when userInfo carries an item
  // key equal to the current item's identifier.
  const auto item = player->currentItem();
  const auto identifier = notification.userInfo.find(media::PlayerItem::kItemKey);
  if (!item || identifier == notification.userInfo.end() ||
      identifier->second.integer() != item->identifier())
    return;
  // Seeks to 0/1, the start; since playback was not paused at the end, the video loops.
  item->seek({0, 1});
}

void PreviewVC::setupStatistics() {
  const double W = screenWidth;
  const double H = screenHeight;
  // The chips form a two-by-two grid: columns at 0.15·W and 0.565·W, rows at 0.665·H and 0.75·H.
  setupChip(viewImg, postViews, "img_views", 0.15 * W, 0.665 * H, 0.12 * W, choosenVideo->viewCount,
            "Views");
  setupChip(commentImg, postComments, "img_comments", 0.15 * W, 0.75 * H, 0.12 * W,
            choosenVideo->commentCount, "Comments");
  setupChip(likeImg, postLikes, "img_likes", 0.565 * W, 0.665 * H, 0.12 * W,
            choosenVideo->likeCount, "Likes");
  setupChip(shareImg, postShares, "img_shares", 0.565 * W, 0.75 * H, 0.052 * H,
            choosenVideo->shareCount, "Shares");
}

void PreviewVC::setupChip(const std::shared_ptr<ui::ImageView>& icon,
                          const std::shared_ptr<ui::Label>& count, const std::string& image,
                          double x, double y, double iconHeight, std::int64_t value,
                          const std::string& caption) {
  const double W = screenWidth;
  const double H = screenHeight;
  const double fs = fontScale;
  const auto& root = view();

  // 1. Icon, scaled to fill its frame.
  icon->setFrame({x, y, 0.12 * W, iconHeight});
  icon->setImage(ui::Image::named(image));
  root->addSubview(icon);

  // 2. Count.
  const ui::Rect iconFrame = icon->frame();
  // Placed from the icon's frame as set, 0.01·W right of its edge and 0.013·H below its top; with
  // W = 400, H = 800 and the icon at x 60, the count starts at x 112 and 10.4 points down.
  count->setFrame({iconFrame.maxX() + 0.01 * W, iconFrame.minY() + 0.013 * H, 0.9 * W, 0.015 * H});
  count->setTextColor({0.21, 0.22, 0.25, 1.0});
  // The formatted count is itself used as the lookup key for localized.
  count->setText(localized(formatCount(value)));
  count->setTextAlignment(ui::TextAlignment::left);
  setFont(*count, "Avenir-Black", 16 * fs);
  root->addSubview(count);

  // 3. Caption under the count.
  const ui::Rect countFrame = count->frame();
  auto label = std::make_shared<ui::Label>(
      ui::Rect{countFrame.minX(), countFrame.maxY() + 5, 0.9 * W, 0.015 * H});
  label->setTextColor({0.35, 0.36, 0.39, 1.0});
  label->setText(localized(caption));
  label->setTextAlignment(ui::TextAlignment::left);
  setFont(*label, "Avenir-Book", 12 * fs);
  root->addSubview(label);
}

void PreviewVC::shareButtonClicked() {
  // Muted and paused before the share sheet covers the screen.
  player->setVolume(0.0f);
  player->pause();
  auto sheet = std::make_shared<ui::ActivityViewController>(
      std::vector<foundation::URL>{localFileURL(*choosenVideo)});
  sheet->setExcludedActivityTypes({ui::ActivityType::assignToContact, ui::ActivityType::print,
                                   ui::ActivityType::addToReadingList,
                                   ui::ActivityType::openInIBooks,
                                   ui::ActivityType::saveToCameraRoll});
  present(sheet, true);
}

void PreviewVC::saveButtonClicked() {
  const foundation::URL fileURL = localFileURL(*choosenVideo);
  // The screen is captured as a shared pointer, so it lives until the save chain ends.
  dispatch::Queue::main().async(
      [fileURL, self = std::static_pointer_cast<PreviewVC>(shared_from_this())] {
        self->photoSaveBlock(fileURL);
      });
}

void PreviewVC::photoSaveBlock(const foundation::URL& fileURL) {
  auto self = std::static_pointer_cast<PreviewVC>(shared_from_this());
  // The change block creates a video asset from the file; the completion receives the outcome and
  // forwards it with self captured.
  media::PhotoLibrary::shared().performChanges(
      [fileURL] { assetChangeBlock(fileURL); },
      [self](bool success, std::optional<foundation::Error> error) {
        self->photoSaveCompletionHandler(success, error);
      });
}

void PreviewVC::assetChangeBlock(const foundation::URL& fileURL) {
  media::AssetChangeRequest::creationRequestForAssetFromVideo(fileURL);
}

void PreviewVC::photoSaveCompletionHandler(bool success,
                                           const std::optional<foundation::Error>& /*error*/) {
  // A failed save ends here with no alert.
  if (!success)
    return;
  // Hops to the main queue, where UI is changed, before presenting the alert.
  dispatch::Queue::main().async([self = std::static_pointer_cast<PreviewVC>(shared_from_this())] {
    self->savedAlertBlock();
  });
}

void PreviewVC::savedAlertBlock() {
  auto alert = std::make_shared<ui::AlertController>("Your video was successfully saved", "",
                                                     ui::AlertStyle::alert);
  // The OK action has an empty handler; tapping it only closes the alert.
  alert->addAction({"OK", ui::AlertActionStyle::defaultStyle, {}});
  present(alert, true);
}

}  // namespace screens
