/*
 * Drives HomeVC through a real Window with taps, typed text, scrolls and notifications. It covers
 * layout by screen fractions, grid contents and cell reuse, delete mode, the link pop-up, the
 * pasteboard and foreground roads into a run, its alerts, the keyboard lift and rendering. The
 * fixture installs a ManualClock, so animations and timers move only through advance(), which also
 * drains the main run loop. show() fills both the store and the in-memory list before rooting the
 * window. HomeRunTest sends runs to a closed loopback port so they fail locally, and
 * HomeRepostTest serves a fixture clip for a full successful run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardPanel.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "screens/HomeVC.h"
#include "screens/PreviewVC.h"
#include "screens/SettingsVC.h"
#include "screens/previewCell.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LookupServer.h"
#include "tests/support/Patience.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/render/RenderFixture.h"

namespace {

using ui::Rect;

// Window size in points. Every expected frame below is written as a fraction of W or H.
constexpr double W = 390;
constexpr double H = 844;

// Converts the center of the view's bounds to window coordinates (nullptr target), giving a point
// that window->tap delivers to the view however deeply it is nested.
ui::Point centerInWindow(const ui::View& view) {
  const Rect bounds = view.bounds();
  return view.convert(ui::Point{bounds.midX(), bounds.midY()}, nullptr);
}

// A JPEG cover `width` pixels wide, so a cell's picture tells which video it shows.
foundation::Bytes cover(int width) {
  // Writes 4 bytes per pixel, setting only the first channel to 200 and the fourth to 255. show()
  // passes 40 + index as the width.
  media::Image image(width, 60);
  for (int i = 0; i < width * 60; ++i) {
    image.data()[4 * i] = 200;
    image.data()[4 * i + 3] = 255;
  }
  return media::ImageCodec::jpegData(image, 0.9).value();
}

// Compares each coordinate within 1e-9 rather than exactly, because frames such as 0.075 * H are
// floating-point products. SCOPED_TRACE tags any failure with the view's name.
void expectFrame(const std::string& name, Rect actual, Rect expected) {
  SCOPED_TRACE(name);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

class HomeVCTest : public testing::Test {
 protected:
  // Installs the fixture clock before each test, so nothing animates on real time unless a
  // subclass bypasses this SetUp.
  void SetUp() override { dispatch::Clock::install(clock); }

  // Lists `count` reposts (stored too), then shows the home screen.
  void show(int count = 0) {
    // Each video is saved to the store and also pushed onto store::videos(), so the grid and
    // storedNames() start out in agreement.
    for (int i = 0; i < count; ++i) {
      auto video = std::make_shared<store::Video>();
      video->videoName = "video" + std::to_string(i) + ".mp4";
      video->cover_image_data = cover(40 + i);
      store::saveVideo(*video);
      store::videos().push_back(video);
    }
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    // Lets layout and queued main-queue work finish, so the cells exist before the test inspects
    // them.
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Moves the manual clock forward, then drains the run loop so timers and animation steps that
  // fell due can run.
  void advance(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Item in section 0. Returns null when the item has no visible cell, for example after it
  // scrolls away.
  std::shared_ptr<screens::previewCell> cell(int item) {
    return std::dynamic_pointer_cast<screens::previewCell>(
        home->collectionView->cellForItem({0, item}));
  }

  std::shared_ptr<ui::AlertController> alert() {
    return std::dynamic_pointer_cast<ui::AlertController>(home->presentedViewController());
  }

  // at() throws on a bad index. The tests use child 0 as close, 3 as the field, 4 as Next and 5 as
  // open platform, as the layout test checks.
  const std::shared_ptr<ui::View>& popupChild(std::size_t index) {
    return home->popUpView->subviews().at(index);
  }

  // Reads the persistent store without disturbing the list. It saves the list, clears it, lets
  // fetchVideos refill it from the store, collects the names, then restores the saved list.
  std::vector<std::string> storedNames() {
    auto listed = store::videos();
    store::videos().clear();
    store::fetchVideos();
    std::vector<std::string> names;
    for (const auto& video : store::videos())
      names.push_back(video->videoName);
    // Restores the same shared_ptrs, so identity checks against store::videos() still hold
    // afterwards.
    store::videos() = listed;
    return names;
  }

  // Opens the pop-up with the plus button and lets the slide finish.
  void openPopup() {
    window->tap(centerInWindow(*home->plusButton));
    // The close test shows the slide is still moving at 0.25 s, so half a second lets it finish.
    advance(0.5);
  }

  // Taps the field, types `text` and taps Next.
  void typeAndTapNext(const std::string& text) {
    window->tap(centerInWindow(*home->videoLinkTextfield));
    window->sendText(text);
    window->tap(centerInWindow(*popupChild(4)));
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, W, H});
  // A fresh window and HomeVC for each test. The view is loaded only when show() roots the window.
  std::shared_ptr<screens::HomeVC> home = std::make_shared<screens::HomeVC>();
};

TEST_F(HomeVCTest, LaysOutItsViewsByScreenFractions) {
  show(1);
  const auto& root = home->view();
  const auto& rootViews = root->subviews();
  // Root subviews in order: empty state, grid, plus, settings, trash, title, blur, pop-up,
  // loading. Settings (3) and the title (5) have no member and are reached by index.
  ASSERT_EQ(rootViews.size(), 9u);
  EXPECT_EQ(rootViews[0], home->noRepostView);
  EXPECT_EQ(rootViews[1], home->collectionView);
  EXPECT_EQ(rootViews[2], home->plusButton);
  EXPECT_EQ(rootViews[4], home->trashBtn);
  EXPECT_EQ(rootViews[6], home->blurEffectView);
  EXPECT_EQ(rootViews[7], home->popUpView);
  EXPECT_EQ(rootViews[8], home->view_loading);
  const auto& settings = rootViews[3];
  auto title = std::dynamic_pointer_cast<ui::Label>(rootViews[5]);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Videos");
  const auto& empty = home->noRepostView->subviews();
  ASSERT_EQ(empty.size(), 3u);
  const auto& popup = home->popUpView->subviews();
  ASSERT_EQ(popup.size(), 6u);
  EXPECT_EQ(popup[3], home->videoLinkTextfield);
  // Square bar buttons are 0.125 * W = 48.75 points. Their top is 0.075 * H = 63.3, so their
  // center is 63.3 + 24.375 = 87.675, and the 0.05 * H title is centered on that line.
  const double side = 0.125 * W;
  const double barCenter = 0.075 * H + 0.0625 * W;

  // The pop-up starts at y = H, fully below the window. The cell's delete button sits at 0.75 of
  // the cell width (0.435 * 0.75 = 0.32625), 0.05 of its height down (0.28 * 0.05 = 0.014), and is
  // 0.2 of the cell width square (0.087).
  const struct {
    const char* name;
    std::shared_ptr<ui::View> view;
    Rect frame;
  } cases[] = {
      {"noRepostView", home->noRepostView, {0, 0, W, H}},
      {"empty-state picture", empty[0], {0.1 * W, 0.2 * H, 0.8 * W, 0.28 * H}},
      {"empty-state label", empty[1], {0.1 * W, 0.54 * H, 0.8 * W, 0.05 * H}},
      {"guide label", empty[2], {0.1 * W, 0.57 * H, 0.8 * W, 0.1 * H}},
      {"grid", home->collectionView, {0.05 * W, 0.15 * H, 0.9 * W, 0.8 * H}},
      {"plus", home->plusButton, {0.75 * W, 0.85 * H, 0.175 * W, 0.08 * H}},
      {"settings", settings, {0.025 * W, 0.075 * H, side, side}},
      {"trash", home->trashBtn, {0.85 * W, 0.075 * H, side, side}},
      {"title", title, {0.2 * W, barCenter - 0.025 * H, 0.6 * W, 0.05 * H}},
      {"blur", home->blurEffectView, {0, 0, W, H}},
      {"pop-up", home->popUpView, {0, H, W, 0.5 * H}},
      {"close", popup[0], {0.85 * W, 0.025 * H, side, side}},
      {"pop-up title", popup[1], {0.1 * W, 0.075 * H, 0.8 * W, 0.05 * H}},
      {"pop-up hint", popup[2], {0.05 * W, 0.12 * H, 0.9 * W, 0.1 * H}},
      {"link field", popup[3], {0.1 * W, 0.225 * H, 0.8 * W, 0.055 * H}},
      {"next", popup[4], {0.1 * W, 0.305 * H, 0.8 * W, 0.055 * H}},
      {"open platform", popup[5], {0.1 * W, 0.385 * H, 0.8 * W, 0.055 * H}},
      {"loading view", home->view_loading, {0, 0, W, H}},
      {"animation",
       home->view_loading->subviews().at(0),
       {0.325 * W, 0.325 * H, 0.35 * W, 0.35 * H}},
      {"loading label", home->loadingProgressLabel, {0.25 * W, 0.52 * H, 0.5 * W, 0.1 * H}},
      {"first cell", cell(0), {0, 0, 0.435 * W, 0.28 * H}},
      {"delete button", cell(0)->btnDelete, {0.32625 * W, 0.014 * H, 0.087 * W, 0.087 * W}},
      {"cover", cell(0)->previewPhoto, {0, 0, 0.435 * W, 0.28 * H}},
  };
  for (const auto& c : cases) {
    // Stops before frame() would be called on a missing view.
    ASSERT_TRUE(c.view) << c.name;
    expectFrame(c.name, c.view->frame(), c.frame);
  }
  EXPECT_NEAR(settings->center().y, barCenter, 1e-9);

  // Built out of sight: the pop-up hidden below, the blur see-through, loading hidden.
  EXPECT_TRUE(home->popUpView->isHidden());
  // The blur is shown but fully transparent, so revealing it only needs an alpha fade.
  EXPECT_FALSE(home->blurEffectView->isHidden());
  EXPECT_EQ(home->blurEffectView->alpha(), 0);
  EXPECT_TRUE(home->view_loading->isHidden());
  EXPECT_EQ(home->loadingProgressLabel->text(), "Downloading...");
  EXPECT_EQ(home->videoLinkTextfield->placeholder(), "Paste Your Link");
  EXPECT_EQ(home->videoLinkTextfield->leftView()->frame().width(), 15);
  // The loading label (17) and the title (24) are scaled by the same 0.9706 factor.
  EXPECT_NEAR(home->loadingProgressLabel->font().pointSize(), 17 * 0.9706, 1e-9);
  EXPECT_NEAR(title->font().pointSize(), 24 * 0.9706, 1e-9);
  EXPECT_EQ(title->textAlignment(), ui::TextAlignment::center);
  auto emptyLabel = std::dynamic_pointer_cast<ui::Label>(empty[1]);
  ASSERT_TRUE(emptyLabel);
  EXPECT_EQ(emptyLabel->text(), "There is no Repost yet!");
  EXPECT_EQ(emptyLabel->textAlignment(), ui::TextAlignment::left);
}

TEST_F(HomeVCTest, GridShowsOneCellPerVideoInOrderOrTheEmptyState) {
  show();
  EXPECT_FALSE(home->noRepostView->isHidden());
  EXPECT_EQ(home->collectionView->numberOfItems(0), 0);
  EXPECT_TRUE(home->collectionView->visibleCells().empty());

  // A new HomeVC loads its view again. Clearing the list makes the grid show exactly the three
  // videos added next.
  home = std::make_shared<screens::HomeVC>();
  store::videos().clear();
  show(3);
  EXPECT_TRUE(home->noRepostView->isHidden());
  ASSERT_EQ(home->collectionView->visibleCells().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(cell(i));
    ASSERT_TRUE(cell(i)->previewPhoto->image());
    // Widths 40, 41 and 42 from cover(40 + i) show that cell i displays video i.
    EXPECT_EQ(cell(i)->previewPhoto->image()->size().width, 40 + i);
    EXPECT_TRUE(cell(i)->btnDelete->isHidden());
    EXPECT_TRUE(cell(i)->clipsToBounds());
    EXPECT_EQ(cell(i)->layer().cornerRadius(), 8);
  }
  // Two to a row, rows 15 points apart.
  EXPECT_EQ(cell(1)->frame().minY(), cell(0)->frame().minY());
  // The third cell starts one cell height (0.28 * 844 = 236.32) plus 15 points of spacing down, at
  // 251.32.
  EXPECT_NEAR(cell(2)->frame().minY(), 0.28 * H + 15, 1e-9);
}

// A cover scrolled away and back is the picture made the first time, so the
// renderer's drawing of it is found again instead of a fresh decode.
TEST_F(HomeVCTest, ACellScrolledBackShowsTheCoverImageMadeBefore) {
  // Twelve videos fill six rows, about 1493 points in all. The offset contentHeight - H / 2 is
  // about 1071, well past row 0's height of 236.32.
  show(12);
  const std::shared_ptr<ui::Image> first = cell(0)->previewPhoto->image();
  ASSERT_TRUE(first);
  home->collectionView->setContentOffset({0, home->collectionView->contentSize().height - H / 2});
  dispatch::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(cell(0)) << "row 0 scrolled out of view";
  home->collectionView->setContentOffset({0, 0});
  dispatch::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(cell(0));
  // Pointer equality: the reused cell got the very same ui::Image object back, not a new decode.
  EXPECT_EQ(cell(0)->previewPhoto->image(), first);
  EXPECT_EQ(first->size().width, 40);
}

TEST_F(HomeVCTest, TappingACellPresentsThePreviewWithThatVideo) {
  show(3);
  // Turns delete mode on first, to show that selecting a cell still works in that mode.
  window->tap(centerInWindow(*home->trashBtn));  // delete mode does not block selection
  window->tap(centerInWindow(*cell(1)));
  auto preview = std::dynamic_pointer_cast<screens::PreviewVC>(home->presentedViewController());
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->choosenVideo, store::videos()[1]);
  EXPECT_TRUE(preview->isTransitionEnabled());
}

TEST_F(HomeVCTest, SettingsButtonPresentsTheSettingsScreen) {
  show();
  // Subview 3 of the root is the settings button.
  window->tap(centerInWindow(*home->view()->subviews().at(3)));
  EXPECT_TRUE(std::dynamic_pointer_cast<screens::SettingsVC>(home->presentedViewController()));
}

TEST_F(HomeVCTest, DeleteModeDeletesTheTappedRepostFromStoreAndList) {
  show(3);
  const auto first = store::videos()[0];
  const auto last = store::videos()[2];
  window->tap(centerInWindow(*home->trashBtn));
  EXPECT_TRUE(home->deleteIsActive);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(cell(i)->btnDelete->isHidden()) << i;

  // The middle one: the later cell moves up and carries its new row.
  window->tap(centerInWindow(*cell(1)->btnDelete));
  ASSERT_EQ(store::videos().size(), 2u);
  EXPECT_EQ(store::videos()[0], first);
  EXPECT_EQ(store::videos()[1], last);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"video0.mp4", "video2.mp4"}));
  // The cell now at row 1 shows video2, and its button's tag was updated to 1, so the next tap
  // deletes index 1 rather than a stale index 2.
  EXPECT_EQ(cell(1)->btnDelete->tag(), 1);
  EXPECT_TRUE(home->noRepostView->isHidden());
  EXPECT_EQ(home->presentedViewController(), nullptr);

  // Reused cells delete one repost a tap; the last delete shows the empty state.
  window->tap(centerInWindow(*cell(1)->btnDelete));
  window->tap(centerInWindow(*cell(0)->btnDelete));
  EXPECT_TRUE(store::videos().empty());
  EXPECT_TRUE(storedNames().empty());
  EXPECT_FALSE(home->noRepostView->isHidden());
  // Delete mode stays on after the list empties, and only the trash button turns it off.
  EXPECT_TRUE(home->deleteIsActive);

  window->tap(centerInWindow(*home->trashBtn));
  EXPECT_FALSE(home->deleteIsActive);
}

TEST_F(HomeVCTest, TrashButtonTwiceHidesTheDeleteButtonsAgain) {
  show(2);
  window->tap(centerInWindow(*home->trashBtn));
  window->tap(centerInWindow(*home->trashBtn));
  EXPECT_FALSE(home->deleteIsActive);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(cell(i)->btnDelete->isHidden()) << i;
}

TEST_F(HomeVCTest, TouchesWhileThePreviewLeavesAfterItsDeleteChangeNothing) {
  // Seven videos fill four rows. Index 6 is alone in the fourth row, below the first view.
  show(7);
  // The last repost, in the fourth row: scrolled into view first.
  window->sendScroll(1000, centerInWindow(*home->collectionView));
  const ui::Point lastCell = centerInWindow(*cell(6));
  window->tap(lastCell);
  auto preview = std::dynamic_pointer_cast<screens::PreviewVC>(home->presentedViewController());
  ASSERT_TRUE(preview);
  advance(1);
  // Deleting from the preview drops its video from the list (7 to 6) and starts the preview's
  // dismissal.
  preview->trashBtnClicked();
  ASSERT_EQ(store::videos().size(), 6u);
  ASSERT_TRUE(preview->isBeingDismissed());

  // The grid still counts seven until the home screen is back; the cell of
  // the deleted repost is under the finger.
  advance(ui::ViewController::kSlideDuration / 2);
  // Records console lines from here on, so any message logged by the stale touches makes the final
  // check fail.
  foundation::Console::Recorder console;
  window->tap(lastCell);
  window->sendScroll(-1000, lastCell);
  window->sendScroll(1000, lastCell);
  advance(1);
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_EQ(store::videos().size(), 6u);
  EXPECT_EQ(home->collectionView->numberOfItems(0), 6);
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(HomeVCTest, ARowNoLongerInTheListDoesNothing) {
  show(2);
  // Shrinks the list without reloading the grid, so row 1 now points past the end of the list.
  store::videos().pop_back();  // as a screen above the grid deletes
  auto& grid = *home->collectionView;
  auto stale = std::dynamic_pointer_cast<screens::previewCell>(home->cellForItemAt(grid, {0, 1}));
  ASSERT_TRUE(stale);
  // For a row past the end, cellForItemAt returns a hidden cell with no image, and didSelectItemAt
  // presents nothing.
  EXPECT_TRUE(stale->isHidden());
  EXPECT_FALSE(stale->previewPhoto->image());
  home->didSelectItemAt(grid, {0, 1});
  EXPECT_EQ(home->presentedViewController(), nullptr);
}

// A link on the platform's domain that leads only to a closed loopback port,
// with the lookup API there too: the run fails without leaving the machine.
class HomeRunTest : public HomeVCTest {
 protected:
  void SetUp() override {
    HomeVCTest::SetUp();
    // The API host points at the closed port and the keys are placeholders. Settings::reload reads
    // the new environment.
    setenv("RECLIP_API_HOST", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("RECLIP_INDEX_API_KEY", "index-key", 1);
    setenv("RECLIP_INFO_API_KEY", "info-key", 1);
    foundation::Settings::reload();
  }

  bool waitForAlert() {
    // Returns whether an alert appeared within kPatience.
    return dispatch::RunLoop::main().runUntil([&] { return alert() != nullptr; },
                                              testsupport::kPatience);
  }

  const int port = testsupport::closedLoopbackPort();
  // The platform domain appears only in the path, while the host is the closed loopback port.
  const std::string link =
      "https://127.0.0.1:" + std::to_string(port) + "/tiktok.com/@someone/video/1";
};

TEST_F(HomeRunTest, PlusWithANewLinkOpensThePopupAndAFailedRunEndsOnTheAlert) {
  show();
  ui::Pasteboard::general().setString(link);
  window->tap(centerInWindow(*home->plusButton));
  // With a new platform link on the pasteboard, the plus button copies it into the field and
  // starts a run.
  EXPECT_TRUE(home->isSearched);
  EXPECT_EQ(home->videoLinkTextfield->text(), link);
  EXPECT_EQ(home->videoLinkTextfield->textColor(), ui::Color::black());
  // Open pop-up: it covers the lower half, from y = 0.5 * H.
  expectFrame("open pop-up", home->popUpView->frame(), {0, 0.5 * H, W, 0.5 * H});
  EXPECT_FALSE(home->popUpView->isHidden());
  EXPECT_EQ(home->blurEffectView->alpha(), 1);

  // The loading view is still hidden at 0.25 s and shown by 0.5 s. By then the pop-up is parked at
  // y = 2 * H with height W.
  advance(0.25);
  EXPECT_TRUE(home->view_loading->isHidden());
  advance(0.25);
  EXPECT_FALSE(home->view_loading->isHidden());
  expectFrame("parked pop-up", home->popUpView->frame(), {0, 2 * H, W, W});

  ASSERT_TRUE(waitForAlert());
  EXPECT_TRUE(home->view_loading->isHidden());
  EXPECT_EQ(alert()->title(), "Ops!");
  EXPECT_EQ(alert()->message(),
            "Sorry! We couldn't download this video. Could you try with anohter one?");
  ASSERT_EQ(alert()->actions().size(), 1u);
  EXPECT_EQ(alert()->actions()[0].title, "Okay");
  // A failed run leaves the link unregistered, so it can be tried again.
  EXPECT_FALSE(foundation::UserDefaults::standard().object(link));

  // Lets the alert finish appearing before tapping Okay. The two half-second steps after the tap
  // cover its dismissal and the blur fade to alpha 0 and hidden.
  advance(0.5);
  window->tap(centerInWindow(*alert()->actionButtons().at(0)));
  advance(0.5);
  advance(0.5);
  EXPECT_EQ(home->blurEffectView->alpha(), 0);
  EXPECT_TRUE(home->blurEffectView->isHidden());
  EXPECT_TRUE(store::videos().empty());
}

TEST_F(HomeRunTest, PasteboardRoadsSkipWhatIsNotANewPlatformLink) {
  show();
  foundation::UserDefaults::standard().set("Reposted", link);
  home->videoLinkTextfield->setText("kept");
  // Three texts that start no run: a registered link, another domain, and the domain in capitals,
  // which is skipped as well.
  const std::string skipped[] = {link, "https://example.com/v/1", "https://TIKTOK.COM/v/1"};
  for (const auto& text : skipped) {
    SCOPED_TRACE(text);
    ui::Pasteboard::general().setString(text);
    // Going to the background and back takes the foreground road. 1.5 s passes its one-second
    // start.
    ui::Application::shared().enterBackground();
    ui::Application::shared().enterForeground();
    advance(1.5);
    EXPECT_TRUE(home->popUpView->isHidden());
  }
  // The plus button opens the pop-up all the same, with the field as it was.
  for (const auto& text : skipped) {
    SCOPED_TRACE(text);
    ui::Pasteboard::general().setString(text);
    openPopup();
    EXPECT_FALSE(home->popUpView->isHidden());
    // The plus button leaves the field's text as it was, since no skipped text is copied into it.
    EXPECT_EQ(home->videoLinkTextfield->text(), "kept");
    advance(1.0);
    EXPECT_TRUE(home->view_loading->isHidden());
    EXPECT_EQ(home->presentedViewController(), nullptr);
    // Close button, then half a second for the pop-up to park before the next round.
    window->tap(centerInWindow(*popupChild(0)));
    advance(0.5);
  }
  // The plus taps set isSearched even though no text was taken.
  EXPECT_TRUE(home->isSearched);
}

TEST_F(HomeRunTest, ForegroundRoadStartsTheCapturedLinkAfterOneSecond) {
  show();
  ui::Pasteboard::general().setString(link);
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  // The foreground road copies the link into the field at once. The pop-up is open by 0.5 s.
  EXPECT_EQ(home->videoLinkTextfield->text(), link);
  advance(0.5);
  expectFrame("open pop-up", home->popUpView->frame(), {0, 0.5 * H, W, 0.5 * H});

  // Registered meanwhile, and the field edited: the captured text still goes.
  foundation::UserDefaults::standard().set("Reposted", link);
  home->videoLinkTextfield->setText("edited");
  // 0.5 + 0.375 = 0.875 s gives no alert yet. At 0.5 + 0.375 + 0.125 = 1.0 s the run starts and
  // refuses the captured link, which was registered after capture.
  advance(0.375);
  EXPECT_EQ(alert(), nullptr);
  advance(0.125);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(),
            "You already reposted this video! You cannot repost the same video more than once, "
            "please try again with another video!");
  EXPECT_TRUE(home->view_loading->isHidden());
  // After a refusal the blur stays at full alpha.
  EXPECT_EQ(home->blurEffectView->alpha(), 1);
}

TEST_F(HomeRunTest, ARunEndingUnderAnotherScreenShowsItsAlertOnTop) {
  show();
  // Opens settings (root subview 3) so that it is the topmost screen when the run ends.
  window->tap(centerInWindow(*home->view()->subviews().at(3)));
  advance(0.5);
  auto settings = home->presentedViewController();
  ASSERT_TRUE(settings);
  ui::Pasteboard::general().setString(link);
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  foundation::UserDefaults::standard().set("Reposted", link);
  advance(1.0);
  auto refusal =
      std::dynamic_pointer_cast<ui::AlertController>(settings->presentedViewController());
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->title(), "Ops!");
  EXPECT_TRUE(home->view_loading->isHidden());
}

TEST_F(HomeRunTest, NextTestsTheTypedTextAndRefusesARegisteredLink) {
  show();
  openPopup();
  // Text off the platform: Next clears the field, colors it red on a translucent red background,
  // and starts no run.
  typeAndTapNext("https://example.com/v/1");
  EXPECT_EQ(home->videoLinkTextfield->text(), "");
  EXPECT_EQ(home->videoLinkTextfield->textColor(), (ui::Color{1, 0, 0}));
  EXPECT_EQ(home->videoLinkTextfield->backgroundColor(), (ui::Color{1, 0, 0, 0.3}));
  EXPECT_TRUE(home->view_loading->isHidden());
  EXPECT_EQ(alert(), nullptr);

  foundation::UserDefaults::standard().set("Reposted", link);
  // A registered link: the field is cleared with its colors back to black on white, and the
  // refusal alert appears.
  typeAndTapNext(link);
  EXPECT_EQ(home->videoLinkTextfield->text(), "");
  EXPECT_EQ(home->videoLinkTextfield->textColor(), ui::Color::black());
  EXPECT_EQ(home->videoLinkTextfield->backgroundColor(), ui::Color::white());
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "Ops!");
  EXPECT_EQ(alert()->message(),
            "You already reposted this video! You cannot repost the same video more than once, "
            "please try again with another video!");
  EXPECT_TRUE(store::videos().empty());
}

// A whole run against the loopback lookup API, on the real clock.
class HomeRepostTest : public HomeVCTest {
 protected:
  void SetUp() override {
    // Every lookup goes to the local LookupServer. Because this SetUp does not call
    // HomeVCTest::SetUp, the fixture clock is never installed and the run uses real time.
    setenv("RECLIP_API_HOST", server.host().c_str(), 1);
    setenv("RECLIP_INDEX_API_KEY", "index-key", 1);
    setenv("RECLIP_INFO_API_KEY", "info-key", 1);
    foundation::Settings::reload();
    const auto clip = foundation::FileManager::contentsOf(std::string(RECLIP_FIXTURES_DIR) +
                                                          "/media/testsrc2-320x240-30fps-2s.mp4");
    ASSERT_TRUE(clip.ok());
    // /index answers with one video URL on the same server, and /files/clip.mp4 serves the fixture
    // clip.
    server.setRoute(
        "/index", Answer::json(200, R"({"video": [")" + server.url("/files/clip.mp4") + R"("]})"));
    server.setRoute("/files/clip.mp4", Answer::text(200, std::string(clip->begin(), clip->end())));
    // play_count 7 becomes the repost's viewCount, as the test checks.
    server.setRoute("/info/index",
                    Answer::json(200, R"({"statistics": {"play_count": 7, "digg_count": 3}})"));
  }

  using Answer = testsupport::LookupServer::Answer;
  testsupport::LookupServer server;
};

TEST_F(HomeRepostTest, ASuccessfulRunRegistersListsStoresAndShowsTheRepost) {
  show();
  // The server path plus a tiktok.com query. Each test uses a different path, /s/2 here and /s/1
  // below.
  const std::string link = server.url("/s/2") + "?from=tiktok.com";
  ui::Pasteboard::general().setString(link);
  window->tap(centerInWindow(*home->plusButton));

  const auto preview = [&] {
    return std::dynamic_pointer_cast<screens::PreviewVC>(home->presentedViewController());
  };
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return preview() != nullptr; },
                                                 testsupport::kPatience));
  ASSERT_EQ(store::videos().size(), 1u);
  EXPECT_EQ(preview()->choosenVideo, store::videos()[0]);
  EXPECT_EQ(store::videos()[0]->viewCount, 7);
  // A successful run registers the link in UserDefaults with the value "Reposted".
  EXPECT_EQ(foundation::UserDefaults::standard().string(link), "Reposted");
  EXPECT_EQ(storedNames(), std::vector<std::string>{store::videos()[0]->videoName});
  EXPECT_EQ(home->collectionView->numberOfItems(0), 1);
  EXPECT_TRUE(home->noRepostView->isHidden());
  EXPECT_TRUE(home->view_loading->isHidden());
  EXPECT_TRUE(home->blurEffectView->isHidden());
  EXPECT_EQ(home->blurEffectView->alpha(), 0);
  EXPECT_EQ(home->videoLinkTextfield->text(), "");
  // The last report comes by the utility queue, the preview by the main one.
  dispatch::RunLoop::main().runUntil([&] { return home->loadingProgressLabel->text() == "100%"; },
                                     testsupport::kPatience);
  // runUntil's result is not asserted. This expectation reports the label if 100% never arrives.
  EXPECT_EQ(home->loadingProgressLabel->text(), "100%");
}

// A repost the store cannot keep was not made: the run ends on the failure
// alert with nothing listed or registered and nothing left for the next
// launch, and the same link can then be tried again.
TEST_F(HomeRepostTest, ASaveThatFailsEndsOnTheAlertAndTheLinkCanBeTriedAgain) {
  show();
  storedNames();  // the store exists before another connection locks it
  const std::string link = server.url("/s/1") + "?from=tiktok.com";
  const auto main = [](const std::function<bool()>& done) {
    // Up to 60 seconds of real time for each wait.
    return dispatch::RunLoop::main().runUntil(done, dispatch::seconds(60));
  };
  {
    // A second raw connection holds an exclusive transaction on the store's file, so the run's
    // save fails. ROLLBACK after the alert releases the lock.
    testsupport::RawDatabase other(*foundation::AppContainer::applicationSupport() /
                                   "CoreData.sqlite");
    other.exec("BEGIN EXCLUSIVE");
    ui::Pasteboard::general().setString(link);
    window->tap(centerInWindow(*home->plusButton));
    ASSERT_TRUE(main([&] { return alert() != nullptr; }));
    other.exec("ROLLBACK");
  }
  EXPECT_EQ(alert()->message(),
            "Sorry! We couldn't download this video. Could you try with anohter one?");
  EXPECT_TRUE(home->view_loading->isHidden());
  EXPECT_FALSE(foundation::UserDefaults::standard().object(link));
  EXPECT_TRUE(store::videos().empty());
  EXPECT_EQ(home->collectionView->numberOfItems(0), 0);
  EXPECT_FALSE(home->noRepostView->isHidden());
  // Only the download itself is left in Documents, not the repost's copy.
  std::vector<std::string> documents;
  for (const auto& entry :
       std::filesystem::directory_iterator(*foundation::AppContainer::documents()))
    documents.push_back(entry.path().filename());
  EXPECT_EQ(documents, std::vector<std::string>{"clip.mp4"});
  // The next save of the store, here a delete, brings nothing of it back.
  store::deleteVideo(store::Video{});
  EXPECT_TRUE(storedNames().empty());

  // Taps are ignored while the alert is still coming up.
  ASSERT_TRUE(main([&] { return !alert()->isBeingPresented(); }));
  window->tap(centerInWindow(*alert()->actionButtons().at(0)));
  ASSERT_TRUE(main([&] { return home->presentedViewController() == nullptr; }));
  // The same link succeeds on the second try, because the failure left it unregistered.
  window->tap(centerInWindow(*home->plusButton));
  const auto preview = [&] {
    return std::dynamic_pointer_cast<screens::PreviewVC>(home->presentedViewController());
  };
  ASSERT_TRUE(main([&] { return preview() != nullptr; }));
  ASSERT_EQ(store::videos().size(), 1u);
  EXPECT_EQ(foundation::UserDefaults::standard().string(link), "Reposted");
  EXPECT_EQ(storedNames(), std::vector<std::string>{store::videos()[0]->videoName});
}

TEST_F(HomeVCTest, KeyboardLiftsTheScreenOnceAndHidingPutsItBack) {
  show();
  openPopup();
  window->tap(centerInWindow(*home->videoLinkTextfield));
  ASSERT_TRUE(home->videoLinkTextfield->isFirstResponder());
  // Editing lifts the whole view by 0.95 of the keyboard height while keeping its height H.
  EXPECT_NEAR(home->view()->frame().minY(), -0.95 * ui::Keyboard::kHeight, 1e-9);
  EXPECT_EQ(home->view()->frame().height(), H);

  auto& center = foundation::NotificationCenter::defaultCenter();
  // A second willShow carrying a different frame does not lift the view again.
  center.post(ui::Keyboard::willShowNotification,
              {{ui::Keyboard::frameEndUserInfoKey, ui::Keyboard::value({0, 0, W, 100})}});
  EXPECT_NEAR(home->view()->frame().minY(), -0.95 * ui::Keyboard::kHeight, 1e-9);

  // A tap on the screen's own background ends editing.
  window->tap({5, 0.6 * H});
  EXPECT_FALSE(home->videoLinkTextfield->isFirstResponder());
  EXPECT_EQ(home->view()->frame().minY(), 0);

  // A willShow with no frame key, and one whose frame value is a string, both leave the view where
  // it is.
  center.post(ui::Keyboard::willShowNotification, {{"other", 1}});
  center.post(ui::Keyboard::willShowNotification, {{ui::Keyboard::frameEndUserInfoKey, "x"}});
  EXPECT_EQ(home->view()->frame().minY(), 0);
}

TEST_F(HomeVCTest, KeyboardRiseUncoversNothingUndrawn) {
  // A panel that moves with the keyboard animation, so frames caught mid-rise include it.
  auto keyboard = ui::KeyboardPanel::followingKeyboard();
  show();
  openPopup();
  window->tap(centerInWindow(*home->videoLinkTextfield));
  render::WindowRenderer renderer;
  // Captures the first three quarters of the keyboard rise, each at scales 1 and 2.
  for (int quarter = 1; quarter <= 3; ++quarter) {
    advance(ui::Keyboard::kAnimationDuration / 4);
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "quarter " << quarter << ", scale " << scale);
      rendertest::Frame frame(static_cast<int>(W * scale), static_cast<int>(H * scale));
      ASSERT_TRUE(renderer.render(*window, frame.buffer(), scale));
      // What nothing draws on is black on the screen.
      int undrawn = 0;
      // Samples the columns at x = 1, the middle and width - 2 on every row. A pixel with alpha
      // below 255 counts as undrawn.
      for (int y = 0; y < frame.height(); ++y)
        for (int x : {1, frame.width() / 2, frame.width() - 2})
          undrawn += frame.at(x, y).alpha < 255;
      EXPECT_EQ(undrawn, 0);
    }
  }
}

TEST_F(HomeVCTest, LoadingDotsStandOutOnTheBlurAtBothScales) {
  show();
  // As a run shows them: the blur faded in, the loading view over it.
  home->blurEffectView->setAlpha(1);
  home->view_loading->setHidden(false);
  // The area of the loading animation, the first subview of the loading view.
  const Rect area = home->view_loading->subviews().at(0)->frame();
  render::WindowRenderer renderer;
  // Through one loop of the pulse, each dot at its faintest too.
  for (int step = 0; step < 12; ++step) {
    advance(0.1);
    for (double scale : {1.0, 2.0}) {
      rendertest::Frame frame(static_cast<int>(W * scale), static_cast<int>(H * scale));
      ASSERT_TRUE(renderer.render(*window, frame.buffer(), scale));
      const int row = static_cast<int>(area.midY() * scale);
      // The reference pixel sits 2 points inside the area's left edge on the middle row, where the
      // blur shows.
      const rendertest::Pixel blur = frame.at(static_cast<int>((area.minX() + 2) * scale), row);
      // The three dots stand side by side across the middle, one in each third.
      for (int dot = 0; dot < 3; ++dot) {
        // The best ratio found across the dot's third of the row must reach 4.5. Starting at 1
        // means a third with nothing but blur fails.
        double best = 1;
        const int from = static_cast<int>((area.minX() + dot * area.width() / 3) * scale);
        const int to = static_cast<int>((area.minX() + (dot + 1) * area.width() / 3) * scale);
        for (int x = from; x < to; ++x)
          best = std::max(best, rendertest::contrastRatio(frame.at(x, row), blur));
        EXPECT_GE(best, 4.5) << "dot " << dot << " at " << (step + 1) * 0.1 << " s, scale "
                             << scale;
      }
    }
  }
}

TEST_F(HomeVCTest, ProgressSetsTheLabelOnTheMainQueue) {
  foundation::Console::Recorder console;
  show();
  std::thread poster([] {
    // Posted from another thread, so the label can only change once the main loop runs.
    foundation::NotificationCenter::defaultCenter().post("Progress", {{"ProgressCompleted", "42"}});
  });
  poster.join();
  EXPECT_EQ(home->loadingProgressLabel->text(), "Downloading...");
  dispatch::RunLoop::main().runUntilIdle();
  EXPECT_EQ(home->loadingProgressLabel->text(), "42%");
  // The handler also logs the bare value to the console.
  EXPECT_EQ(console.lines(), std::vector<std::string>{"42"});

  // A Progress post without ProgressCompleted leaves the label unchanged.
  foundation::NotificationCenter::defaultCenter().post("Progress", {});
  dispatch::RunLoop::main().runUntilIdle();
  EXPECT_EQ(home->loadingProgressLabel->text(), "42%");
}

TEST_F(HomeVCTest, FailedBeforeAnyIntakeIsIgnored) {
  show();
  home->view_loading->setHidden(false);
  // With no run started, Failed leaves the loading view shown and presents no alert.
  foundation::NotificationCenter::defaultCenter().post("Failed");
  dispatch::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(home->view_loading->isHidden());
  EXPECT_EQ(alert(), nullptr);
}

TEST_F(HomeVCTest, OpenPlatformHandsThePlatformsHomePageToTheOpener) {
  // Records the arguments passed to the opener found under RECLIP_HOME.
  testsupport::RecordingOpener opener(std::filesystem::path(std::getenv("RECLIP_HOME")) / "opener");
  show();
  openPopup();
  window->tap(centerInWindow(*popupChild(5)));
  // The only argument is the platformHomeURL setting.
  EXPECT_EQ(opener.waitForArguments(testsupport::kPatience),
            std::vector<std::string>{foundation::Settings::current().text("platformHomeURL")});
}

TEST_F(HomeVCTest, CloseButtonParksThePopupAndFadesTheBlur) {
  show();
  openPopup();
  window->tap(centerInWindow(*popupChild(0)));
  // The blur is still visible at 0.25 s and hidden at alpha 0 by 0.5 s. The pop-up is parked at y
  // = 2 * H with height W rather than hidden.
  advance(0.25);
  EXPECT_FALSE(home->blurEffectView->isHidden());
  advance(0.25);
  EXPECT_TRUE(home->blurEffectView->isHidden());
  EXPECT_EQ(home->blurEffectView->alpha(), 0);
  expectFrame("parked pop-up", home->popUpView->frame(), {0, 2 * H, W, W});
  EXPECT_FALSE(home->popUpView->isHidden());
}

}  // namespace
