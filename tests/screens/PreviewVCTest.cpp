/*
 * Tests PreviewVC, the screen that previews a stored video: how formatCount shortens counts, the
 * layout with sharing on and off, how negative counts are handled, deleting with the trash button,
 * looping playback, the share sheet and saving to the photo library. The fixture puts a plain
 * ViewController in the window as home, on a manual clock. show presents a preview the way the
 * home screen does and advances one second so the slide ends. The player's progress and the photo
 * library's saves arrive outside the manual clock. For those, runUntil spins the main run loop in
 * real time, bounded by kPatience, and photoLibraryCaughtUp waits until every earlier save has
 * completed.
 */
#include "screens/PreviewVC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/ImageCodec.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/Window.h"
#include "retrieval/documentsFileURL.h"
#include "retrieval/isShareActive.h"
#include "screens/Presentation.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "tests/support/Patience.h"

namespace {

namespace fs = std::filesystem;
using ui::Rect;

constexpr double W = 390;
constexpr double H = 844;
// This is the same font scale the screen uses: 844 × 0.00115 ≈ 0.9706 per point.
const double fs_ = H * 0.00115;

// storedVideo copies this clip, and the save test compares the saved copy with it byte for byte.
const fs::path fixtureVideo =
    fs::path(RECLIP_FIXTURES_DIR) / "media" / "testsrc2-320x240-30fps-2s.mp4";

void expectFrame(const std::string& name, Rect actual, Rect expected) {
  SCOPED_TRACE(name);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

ui::Point centerInWindow(const ui::View& view) {
  const Rect bounds = view.bounds();
  // Converting to a nil view gives window coordinates, which is what Window::tap expects.
  return view.convert(ui::Point{bounds.midX(), bounds.midY()}, nullptr);
}

// The fixture video copied into Documents as `name`, with its own cover.
std::shared_ptr<store::Video> storedVideo(const std::string& name) {
  const fs::path file = retrieval::documentsFileURL(name).value().filePath();
  fs::create_directories(file.parent_path());
  // The copy overwrites an existing file, because the layout test stores "layout.mp4" again on
  // each of its passes.
  fs::copy_file(fixtureVideo, file, fs::copy_options::overwrite_existing);
  auto video = std::make_shared<store::Video>();
  video->videoName = name;
  // A frame taken from the clip, encoded as JPEG at quality 0.9, becomes the cover data. Each
  // value() throws if its step fails.
  auto frame = media::AssetImageGenerator(file).copyImage({1, 60});
  video->cover_image_data = media::ImageCodec::jpegData(frame.value(), 0.9).value();
  return video;
}

class PreviewVCTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("RECLIP_HEADLESS", "1", 1);
    dispatch::Clock::install(clock);
    window->setRootViewController(home);
    window->makeKeyAndVisible();
  }

  // Presents a preview of `video` the home screen's way and lets the slide end.
  std::shared_ptr<screens::PreviewVC> show(std::shared_ptr<store::Video> video) {
    auto preview = std::make_shared<screens::PreviewVC>();
    preview->choosenVideo = std::move(video);
    screens::presentScreen(*home, preview);
    advance(1);
    return preview;
  }

  void advance(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Runs the loop in real time until `done`: the player's frames and ends
  // arrive from libmpv.
  bool runUntil(const std::function<bool()>& done) {
    // It returns false when kPatience runs out before done holds, which is why callers wrap it in
    // ASSERT_TRUE.
    return dispatch::RunLoop::main().runUntil(done, testsupport::kPatience);
  }

  // Once this returns, the photo library has carried out every save asked for
  // before, and the main queue has run what their completions posted.
  bool photoLibraryCaughtUp() {
    std::atomic<bool> caughtUp = false;
    // An empty change is queued from the main queue. Its completion hops back to the main queue
    // before setting the flag, so the flag is set after anything the earlier saves' completions
    // posted there.
    dispatch::Queue::main().async([&caughtUp] {
      media::PhotoLibrary::shared().performChanges(
          [] {},
          [&caughtUp](bool, auto) {
            dispatch::Queue::main().async([&caughtUp] { caughtUp = true; });
          });
    });
    return runUntil([&] { return caughtUp.load(); });
  }

  // The screen's button that runs `action` on a tap; null when there is none.
  static std::shared_ptr<ui::Button> button(const std::shared_ptr<screens::PreviewVC>& preview,
                                            void (screens::PreviewVC::*action)()) {
    // Buttons are matched by their touch-up-inside target and action, not by index, because the
    // share button is present only while sharing is on.
    for (const auto& view : preview->view()->subviews()) {
      auto found = std::dynamic_pointer_cast<ui::Button>(view);
      if (found && found->hasAction(preview, action, ui::ControlEvent::touchUpInside))
        return found;
    }
    return nullptr;
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, W, H});
  std::shared_ptr<ui::ViewController> home = std::make_shared<ui::ViewController>();
};

TEST(FormatCountTest, ShortTextsByThousandsAndMillions) {
  // Cases around the boundaries: 1049 → "1.0K" and 1050 → "1.1K". 999950 gives "1000.0K", not
  // "1.0M", because the millions form starts only at 1000000. 1e9 stays "1000.0M". A negative
  // count is printed without shortening.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},
      {999, "999"},
      {1000, "1.0K"},
      {1049, "1.0K"},
      {1050, "1.1K"},
      {1150, "1.2K"},
      {1500, "1.5K"},
      {9950, "10.0K"},
      {123456, "123.5K"},
      {999949, "999.9K"},
      {999950, "1000.0K"},
      {999999, "1000.0K"},
      {1000000, "1.0M"},
      {1049999, "1.0M"},
      {1250000, "1.3M"},
      {2400000, "2.4M"},
      {12345678, "12.3M"},
      {999950000, "1000.0M"},
      {1000000000, "1000.0M"},
      {-1500, "-1500"},
  };
  for (const auto& [count, text] : cases)
    EXPECT_EQ(screens::formatCount(count), text) << count;
}

TEST_F(PreviewVCTest, LaysOutCardCoverPlayerButtonsAndChips) {
  // Each pass ends by pressing back, so the second pass starts again from an unpresented home
  // screen.
  for (const bool shareActive : {true, false}) {
    SCOPED_TRACE(shareActive ? "sharing on" : "sharing off");
    retrieval::isShareActive = shareActive;
    auto video = storedVideo("layout.mp4");
    video->viewCount = 1500;
    video->commentCount = 999;
    video->likeCount = 2400000;
    video->shareCount = 1000;
    auto preview = show(video);
    const auto& root = preview->view();
    const auto& views = root->subviews();
    // Twelve subviews are the four chips' icon, count and caption. The rest are the card, the
    // cover, back and trash, plus share when sharing is on.
    ASSERT_EQ(views.size(), (shareActive ? 5u : 4u) + 12u);
    EXPECT_EQ(root->backgroundColor(), ui::Color::white());

    const auto& card = views[0];
    expectFrame("card", card->frame(), {0.05 * W, 0.132 * H, 0.9 * W, 0.704 * H});
    EXPECT_EQ(card->layer().shadowColor(), (ui::Color{0.7, 0.7, 0.7, 1}));
    EXPECT_EQ(card->layer().shadowOpacity(), 0.35);
    EXPECT_EQ(card->layer().shadowRadius(), 15);
    EXPECT_EQ(card->layer().cornerRadius(), 10);
    EXPECT_FALSE(card->clipsToBounds());

    ASSERT_EQ(views[1], preview->coverImage);
    expectFrame("cover", preview->coverImage->frame(), {0.12 * W, 0.16 * H, 0.76 * W, 0.48 * H});
    EXPECT_NE(preview->coverImage->image(), nullptr);
    EXPECT_TRUE(preview->coverImage->clipsToBounds());
    EXPECT_EQ(preview->coverImage->contentMode(), ui::ContentMode::scaleAspectFill);
    const auto& sublayers = preview->coverImage->layer().sublayers();
    ASSERT_EQ(sublayers.size(), 1u);
    auto playerLayer = std::dynamic_pointer_cast<ui::PlayerLayer>(sublayers[0]);
    ASSERT_NE(playerLayer, nullptr);
    EXPECT_EQ(playerLayer->player(), preview->player);
    EXPECT_EQ(playerLayer->videoGravity(), ui::ContentGravity::resizeAspectFill);
    // The player layer fills the cover's bounds: 0.76 × 390 = 296.4 wide and 0.48 × 844 = 405.12
    // tall.
    expectFrame("player layer", playerLayer->frame(), {0, 0, 0.76 * W, 0.48 * H});
    EXPECT_TRUE(preview->player->isPlaying());
    EXPECT_EQ(preview->player->volume(), 1);
    EXPECT_EQ(preview->player->actionAtItemEnd(), media::ActionAtItemEnd::none);

    EXPECT_EQ(button(preview, &screens::PreviewVC::shareButtonClicked) != nullptr, shareActive);
    if (shareActive) {
      auto share = button(preview, &screens::PreviewVC::shareButtonClicked);
      ASSERT_NE(share, nullptr);
      expectFrame("share", share->frame(), {0.1 * W, 0.9 * H, 0.8 * W, 0.055 * H});
      EXPECT_EQ(share->title(ui::ControlState::normal), "Share Video");
      EXPECT_EQ(share->titleColor(ui::ControlState::normal), ui::Color::white());
      EXPECT_EQ(share->titleFont(), ui::Font::named("Avenir-Medium", 18 * fs_));
      EXPECT_NE(share->backgroundImage(ui::ControlState::normal), nullptr);
    }
    auto back = button(preview, &screens::PreviewVC::btnBackClicked);
    auto trash = button(preview, &screens::PreviewVC::trashBtnClicked);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(trash, nullptr);
    // The back button is square, each side 0.125 × 390 = 48.75. The square's height comes from the
    // width, not the height.
    expectFrame("back", back->frame(), {0.025 * W, 0.06 * H, 0.125 * W, 0.125 * W});
    EXPECT_NE(back->backgroundImage(ui::ControlState::normal), nullptr);
    // Centred on the back button's line: both tops at 0.06 H.
    expectFrame("trash", trash->frame(), {0.83 * W, 0.06 * H, 0.125 * W, 0.125 * W});

    struct Chip {
      std::shared_ptr<ui::ImageView> icon;
      std::shared_ptr<ui::Label> count;
      double x, y, iconHeight;
      std::string text, caption;
    };
    // Only the shares icon takes its height from the screen height: 0.052 × 844 = 43.888, against
    // 0.12 × 390 = 46.8 for the other three icons.
    const Chip chips[] = {
        {preview->viewImg, preview->postViews, 0.15, 0.665, 0.12 * W, "1.5K", "Views"},
        {preview->commentImg, preview->postComments, 0.15, 0.75, 0.12 * W, "999", "Comments"},
        {preview->likeImg, preview->postLikes, 0.565, 0.665, 0.12 * W, "2.4M", "Likes"},
        {preview->shareImg, preview->postShares, 0.565, 0.75, 0.052 * H, "1.0K", "Shares"},
    };
    for (const Chip& chip : chips) {
      SCOPED_TRACE(chip.caption);
      // Each chip is its icon, its count and its caption, in that order.
      const auto icon = std::find(views.begin(), views.end(), chip.icon);
      // If the icon is missing, find returns end and the distance is 0, so this assertion also
      // stops icon[1] and icon[2] from reading past the list.
      ASSERT_GE(std::distance(icon, views.end()), 3);
      ASSERT_EQ(icon[1], chip.count);
      auto caption = std::dynamic_pointer_cast<ui::Label>(icon[2]);
      ASSERT_NE(caption, nullptr);
      expectFrame("icon", chip.icon->frame(), {chip.x * W, chip.y * H, 0.12 * W, chip.iconHeight});
      EXPECT_NE(chip.icon->image(), nullptr);
      // For the views chip, the count starts at x = 58.5 + 50.7 = 109.2 and y = 561.26 + 10.972 =
      // 572.232.
      expectFrame("count", chip.count->frame(),
                  {chip.x * W + 0.13 * W, chip.y * H + 0.013 * H, 0.9 * W, 0.015 * H});
      EXPECT_EQ(chip.count->text(), chip.text);
      EXPECT_EQ(chip.count->font(), ui::Font::named("Avenir-Black", 16 * fs_));
      EXPECT_EQ(chip.count->textColor(), (ui::Color{0.21, 0.22, 0.25, 1}));
      expectFrame("caption", caption->frame(),
                  {chip.x * W + 0.13 * W, chip.y * H + 0.028 * H + 5, 0.9 * W, 0.015 * H});
      EXPECT_EQ(caption->text(), chip.caption);
      EXPECT_EQ(caption->font(), ui::Font::named("Avenir-Book", 12 * fs_));
      EXPECT_EQ(caption->textColor(), (ui::Color{0.35, 0.36, 0.39, 1}));
    }
    preview->btnBackClicked();
    advance(1);
  }
}

TEST_F(PreviewVCTest, NegativeCountsTurnPositiveInTheSharedVideoOnly) {
  auto video = storedVideo("counts.mp4");
  video->viewCount = -5;
  video->commentCount = 0;
  video->likeCount = 7;
  video->shareCount = -1;
  // The video is both saved and listed as the same object. The preview later changes that listed
  // object, while the saved copy keeps -5 and -1.
  store::saveVideo(*video);
  store::videos().push_back(video);

  auto preview = show(video);
  const auto& listed = store::videos().at(0);
  EXPECT_EQ(listed->viewCount, 5);
  EXPECT_EQ(listed->commentCount, 0);
  EXPECT_EQ(listed->likeCount, 7);
  EXPECT_EQ(listed->shareCount, 1);
  EXPECT_EQ(preview->postViews->text(), "5");
  EXPECT_EQ(preview->postShares->text(), "1");

  // Back keeps them so; the store still holds what it had.
  window->tap(centerInWindow(*button(preview, &screens::PreviewVC::btnBackClicked)));
  advance(1);
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_EQ(listed->viewCount, 5);
  // Gone with its presenter's hold: nothing it registered keeps it alive.
  std::weak_ptr<screens::PreviewVC> dismissed = preview;
  preview.reset();
  EXPECT_TRUE(dismissed.expired());
  store::videos().clear();
  // Fetching again after clearing the list reads the stored copy, which still has the negative
  // counts.
  store::fetchVideos();
  ASSERT_EQ(store::videos().size(), 1u);
  EXPECT_EQ(store::videos()[0]->viewCount, -5);
  EXPECT_EQ(store::videos()[0]->shareCount, -1);

  // The one count without a positive counterpart becomes the largest.
  auto extreme = std::make_shared<store::Video>();
  // The int64 minimum has no positive of the same size, and the screen turns it into the maximum.
  extreme->likeCount = std::numeric_limits<std::int64_t>::min();
  show(extreme);
  EXPECT_EQ(extreme->likeCount, std::numeric_limits<std::int64_t>::max());
}

TEST_F(PreviewVCTest, TrashDeletesTheFirstEntryOfTheSameNameAndDismisses) {
  struct Case {
    std::string name;
    std::vector<std::string> listed;  // names in `videos`, stored too
    std::string shown;
    std::vector<std::string> listedAfter;
    std::vector<std::string> storedAfter;
    bool dismissed;
  };
  const Case cases[] = {
      {"first of two with the name", {"a", "b", "a"}, "a", {"b", "a"}, {"b"}, true},
      {"no entry with the name", {"a", "b"}, "c", {"a", "b"}, {"a", "b"}, false},
      {"empty list", {}, "a", {}, {}, false},
      {"empty name matches an empty name", {"a", "", ""}, "", {"a", ""}, {"a"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is emptied by fetching every stored video, deleting each one, then clearing the
    // in-memory list.
    store::videos().clear();
    store::fetchVideos();
    for (const auto& stored : store::videos())
      store::deleteVideo(*stored);
    store::videos().clear();
    std::vector<std::shared_ptr<store::Video>> entries;
    for (const auto& name : c.listed) {
      auto entry = std::make_shared<store::Video>();
      entry->videoName = name;
      store::saveVideo(*entry);
      store::videos().push_back(entry);
      entries.push_back(entry);
    }
    // Picked by name, not identity: the shown video is another object.
    auto shown = std::make_shared<store::Video>();
    shown->videoName = c.shown;
    auto preview = show(shown);

    window->tap(centerInWindow(*button(preview, &screens::PreviewVC::trashBtnClicked)));
    advance(1);
    std::vector<std::string> listedAfter;
    for (const auto& entry : store::videos())
      listedAfter.push_back(entry->videoName);
    EXPECT_EQ(listedAfter, c.listedAfter);
    if (c.name == "first of two with the name") {
      // The "a" that remains is the third entry's object, so the first of the two was the one
      // removed.
      EXPECT_EQ(store::videos().back(), entries[2]);
    }
    // The screen dismisses itself only when a name matched and something was deleted.
    EXPECT_EQ(home->presentedViewController() == nullptr, c.dismissed);

    store::videos().clear();
    store::fetchVideos();
    std::vector<std::string> storedAfter;
    for (const auto& entry : store::videos())
      storedAfter.push_back(entry->videoName);
    EXPECT_EQ(storedAfter, c.storedAfter);
    // A preview that stayed up is backed out by hand, so the next case starts from an unpresented
    // home screen.
    if (!c.dismissed) {
      preview->btnBackClicked();
      advance(1);
    }
  }
}

TEST_F(PreviewVCTest, TheEndOfItsOwnItemSendsPlaybackBackToZero) {
  auto preview = show(storedVideo("loop.mp4"));
  auto player = preview->player;
  // Waits in real time until playback is half a second in.
  ASSERT_TRUE(runUntil([&] { return player->currentTime() > 0.5; }));

  // Another item's end does not reach this screen.
  foundation::NotificationCenter::defaultCenter().post(
      media::PlayerItem::kDidPlayToEndTimeNotification,
      {{media::PlayerItem::kItemKey, foundation::Value(player->currentItem()->identifier() + 1)}});
  // Played on well past the point, never sent back to the start.
  double earliest = player->currentTime();
  ASSERT_TRUE(runUntil([&] {
    // Tracks the lowest time seen while waiting for 1.2 s, so any jump back to the start would
    // show up in earliest.
    earliest = std::min(earliest, player->currentTime());
    return player->currentTime() > 1.2;
  }));
  EXPECT_GT(earliest, 0.5);

  // Its own end: back to the start at once, pass after pass, with frames shown.
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass waits until playback is near the end of the two-second clip, then until it is back
    // under half a second.
    ASSERT_TRUE(runUntil([&] { return player->currentTime() > 1.8; }));
    ASSERT_TRUE(runUntil([&] { return player->currentTime() < 0.5; }));
  }
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NE(player->currentFrame(), nullptr);
  // Each new frame asks the window for a redraw.
  window->clearNeedsDisplay();
  EXPECT_TRUE(runUntil([&] { return window->needsDisplay(); }));
}

TEST_F(PreviewVCTest, ShareSilencesAndPausesThenOffersTheFileToTheSheet) {
  retrieval::isShareActive = true;
  auto video = storedVideo("share.mp4");
  auto preview = show(video);
  auto player = preview->player;

  window->tap(centerInWindow(*button(preview, &screens::PreviewVC::shareButtonClicked)));
  // The tap pauses and mutes the player before the sheet appears.
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->volume(), 0);
  auto sheet =
      std::dynamic_pointer_cast<ui::ActivityViewController>(preview->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  // The sheet is presented without a transition; advance(1) still runs any work it posted.
  EXPECT_FALSE(sheet->isTransitionEnabled());
  const auto fileURL = retrieval::documentsFileURL("share.mp4").value();
  EXPECT_EQ(sheet->activityItems(), std::vector<foundation::URL>{fileURL});
  EXPECT_EQ(sheet->excludedActivityTypes(),
            (std::vector<ui::ActivityType>{
                ui::ActivityType::assignToContact, ui::ActivityType::print,
                ui::ActivityType::addToReadingList, ui::ActivityType::openInIBooks,
                ui::ActivityType::saveToCameraRoll}));
  advance(1);

  // The desktop's actions on a file; copying puts its path on the pasteboard.
  const auto& buttons = sheet->activityButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->title(ui::ControlState::normal), "Open With Default App");
  EXPECT_EQ(buttons[1]->title(ui::ControlState::normal), "Copy File Path");
  EXPECT_EQ(buttons[2]->title(ui::ControlState::normal), "Cancel");
  // "Copy File Path" copies the path and closes the sheet, as the next two checks show.
  window->tap(centerInWindow(*buttons[1]));
  advance(1);
  EXPECT_EQ(preview->presentedViewController(), nullptr);
  EXPECT_EQ(ui::Pasteboard::general().string(), fileURL.filePath().string());

  // Nothing is restored; a tap plays on, still silent.
  EXPECT_FALSE(player->isPlaying());
  // The point (195, 337.6) falls inside the cover. The tap resumes playback but leaves the volume
  // at 0.
  window->tap({W / 2, 0.4 * H});
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->volume(), 0);

  // The next preview plays with sound.
  preview->btnBackClicked();
  advance(1);
  // A new preview starts with volume 1, so the muting belongs to one screen, not to a shared
  // setting.
  EXPECT_EQ(show(video)->player->volume(), 1);
}

TEST_F(PreviewVCTest, SaveCopiesTheFileIntoThePhotosAndConfirmsOnlyOnSuccess) {
  const fs::path photos = fs::path(std::getenv("RECLIP_HOME")) / "Photos";
  setenv("RECLIP_PHOTOS_DIR", photos.c_str(), 1);
  // The settings are reloaded after setenv so that the photo library reads the new folder.
  foundation::Settings::reload();

  auto missing = std::make_shared<store::Video>();
  // No file of this name was copied into Documents, so the save fails and no alert is presented.
  missing->videoName = "gone.mp4";
  auto failing = show(missing);
  failing->saveButtonClicked();
  ASSERT_TRUE(photoLibraryCaughtUp());
  EXPECT_EQ(failing->presentedViewController(), nullptr);
  failing->btnBackClicked();
  advance(1);

  auto preview = show(storedVideo("save.mp4"));
  preview->saveButtonClicked();
  // The success alert arrives asynchronously, not during the click, so it is awaited in real time.
  EXPECT_EQ(preview->presentedViewController(), nullptr);
  ASSERT_TRUE(runUntil([&] { return preview->presentedViewController() != nullptr; }));
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(preview->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Your video was successfully saved");
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0].title, "OK");
  EXPECT_TRUE(preview->player->isPlaying());

  std::ifstream copied(photos / "save.mp4", std::ios::binary);
  std::ifstream original(fixtureVideo, std::ios::binary);
  // Byte-for-byte comparison of the saved copy with the fixture clip.
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>(),
                         std::istreambuf_iterator<char>(original),
                         std::istreambuf_iterator<char>()));
}

}  // namespace
