/*
 * Tests the launch path of screens::AppDelegate. didFinishLaunching must leave a key window the
 * size of the main screen, forced to light style, whose loaded root is HomeVC or Onboarding1VC
 * depending on the "userFirst" default. A subclass records how many videos were listed when the
 * root was set, which checks that stored reposts are fetched before the first screen is made. Each
 * test installs a ManualClock first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/AppDelegate.h"
#include "screens/HomeVC.h"
#include "screens/Onboarding1VC.h"
#include "screens/SharedHandles.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"

namespace {

// Records what the launch had done by the time the first screen was made.
class RecordingDelegate : public screens::AppDelegate {
 public:
  // Counts the listed videos before passing the controller on, so the number reflects launch state
  // at the moment the root is set.
  void setRootViewController(std::shared_ptr<ui::ViewController> controller) override {
    videosAtRoot = store::videos().size();
    screens::AppDelegate::setRootViewController(std::move(controller));
  }
  // Stays empty if the launch never sets a root, so the comparisons with 0 and 3 fail instead of
  // passing by default.
  std::optional<std::size_t> videosAtRoot;
};

// When userFirst is present it is stored under the key "userFirst". home tells whether HomeVC
// (true) or Onboarding1VC is expected.
struct LaunchCase {
  const char* name;
  std::optional<foundation::Value> userFirst;
  bool home;
};

// gtest calls PrintTo to show a parameter. Printing only the name keeps the Value out of test
// output.
void PrintTo(const LaunchCase& launch, std::ostream* out) {
  *out << launch.name;
}

class AppDelegateLaunchTest : public testing::TestWithParam<LaunchCase> {};

TEST_P(AppDelegateLaunchTest, ChoosesTheFirstScreenAndShowsItInALightKeyWindow) {
  dispatch::Clock::install(std::make_shared<dispatch::ManualClock>());
  // Only stored when present, so the "absent" case leaves the key unset.
  if (GetParam().userFirst)
    screens::defaults().set(*GetParam().userFirst, "userFirst");

  auto delegate = std::make_shared<RecordingDelegate>();
  EXPECT_TRUE(delegate->didFinishLaunching(ui::Application::shared(), {}));

  ASSERT_TRUE(delegate->window);
  EXPECT_EQ(delegate->window->frame(), ui::Screen::main().bounds());
  EXPECT_EQ(delegate->window->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::light);
  EXPECT_TRUE(delegate->window->isKeyWindow());
  EXPECT_EQ(ui::Window::keyWindow(), delegate->window);
  auto root = delegate->window->rootViewController();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->isViewLoaded());
  if (GetParam().home)
    EXPECT_TRUE(std::dynamic_pointer_cast<screens::HomeVC>(root));
  else
    EXPECT_TRUE(std::dynamic_pointer_cast<screens::Onboarding1VC>(root));
  // Nothing was saved beforehand, so the list is still empty when the root is set.
  EXPECT_EQ(delegate->videosAtRoot, 0u);
}

// Any stored value, even "", 0 or false, leads to HomeVC. Only an absent key leads to onboarding.
// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    UserFirst, AppDelegateLaunchTest,
    testing::Values(LaunchCase{"absent", std::nullopt, false},
                    LaunchCase{"asStored", foundation::Value("userFirst"), true},
                    LaunchCase{"emptyText", foundation::Value(""), true},
                    LaunchCase{"number", foundation::Value(0), true},
                    LaunchCase{"falseFlag", foundation::Value(false), true}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

TEST(AppDelegateTest, StoredRepostsAreListedInStoreOrderBeforeTheFirstScreenExists) {
  dispatch::Clock::install(std::make_shared<dispatch::ManualClock>());
  // An earlier run's reposts.
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
    store::Video video;
    video.videoName = name;
    store::saveVideo(video);
  }
  // Saving writes only to the store, and the in-memory list stays empty until the launch fetches
  // it.
  ASSERT_TRUE(store::videos().empty());

  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->didFinishLaunching(ui::Application::shared(), {});
  // A count of 3 at the root proves the fetch ran before setRootViewController.
  EXPECT_EQ(delegate->videosAtRoot, 3u);
  ASSERT_EQ(store::videos().size(), 3u);
  EXPECT_EQ(store::videos()[0]->videoName, "a.mp4");
  EXPECT_EQ(store::videos()[1]->videoName, "b.mp4");
  EXPECT_EQ(store::videos()[2]->videoName, "c.mp4");
}

}  // namespace
