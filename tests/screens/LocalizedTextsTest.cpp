/*
 * Checks that screens look up their texts in a German strings table written at set-up, while the
 * settings screen's title ignores that table. SetUp links each shipped resource into the app
 * container's resources folder and writes its own de.lproj/Localizable.strings there. It then
 * points the environment at that folder and language, reloads the main bundle, installs a manual
 * clock and shows the home screen. advance moves that clock forward and drains the main run loop,
 * so timed work such as a presentation can finish.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "retrieval/isShareActive.h"
#include "screens/HomeVC.h"
#include "screens/Onboarding1VC.h"
#include "screens/PreviewVC.h"
#include "screens/SettingsVC.h"
#include "store/Videos.h"

namespace {

namespace fs = std::filesystem;

// The app's resources with a German strings table of the test's own: the
// shipped files are linked in, the table is written here.
class LocalizedTextsTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path resources = foundation::AppContainer::root() / "resources";
    fs::create_directories(resources / "de.lproj");
    // Each entry is linked only when nothing of that name exists yet. symlink_status looks at the
    // link itself, so a link left dangling by an earlier run still counts as present, and
    // create_symlink is not asked to overwrite it.
    for (const auto& entry : fs::directory_iterator(RECLIP_RESOURCES_DIR)) {
      const fs::path link = resources / entry.path().filename();
      if (!fs::exists(fs::symlink_status(link)))
        fs::create_symlink(entry.path(), link);
    }
    std::ofstream(resources / "de.lproj" / "Localizable.strings")
        << "/* Test texts */\n"
           "\"1.0K\" = \"1,0 Tsd.\";\n"
           "\"Next\" = \"Weiter\";\n"
           "\"Share Video\" = \"Video teilen\";\n"
           "\"Settings\" = \"Einstellungen\";\n";
    // These variables are set before reloadMain so that the reload can see the new resource folder
    // and the German language.
    setenv("RECLIP_RESOURCES", resources.c_str(), 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("RECLIP_HEADLESS", "1", 1);
    foundation::Bundle::reloadMain();

    // The clock is installed before home is shown, so any timer set while the home screen loads
    // runs on the manual clock.
    dispatch::Clock::install(clock);
    window->setRootViewController(home);
    window->makeKeyAndVisible();
  }

  void advance(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    dispatch::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 390, 844});
  std::shared_ptr<screens::HomeVC> home = std::make_shared<screens::HomeVC>();
};

std::optional<std::string> titleOf(const std::shared_ptr<ui::View>& view) {
  auto button = std::dynamic_pointer_cast<ui::Button>(view);
  return button ? button->title(ui::ControlState::normal) : std::nullopt;
}

TEST_F(LocalizedTextsTest, LookedUpTextsShowTheirTableEntries) {
  // Subview 4 is the Next button, both in the home screen's pop-up and on the first onboarding
  // page.
  EXPECT_EQ(titleOf(home->popUpView->subviews().at(4)), "Weiter");
  EXPECT_EQ(titleOf(std::make_shared<screens::Onboarding1VC>()->view()->subviews().at(4)),
            "Weiter");

  // A formatted count is the key; a count without an entry shows as it is.
  retrieval::isShareActive = true;
  auto video = std::make_shared<store::Video>();
  video->viewCount = 1000;
  video->likeCount = 1500;
  auto preview = std::make_shared<screens::PreviewVC>();
  preview->choosenVideo = video;
  home->present(preview, false);
  // 1000 formats to "1.0K", which has a table entry. 1500 formats to "1.5K", which has none, so it
  // stays as it is.
  EXPECT_EQ(preview->postViews->text(), "1,0 Tsd.");
  EXPECT_EQ(preview->postLikes->text(), "1.5K");
  bool shareFound = false;
  for (const auto& view : preview->view()->subviews())
    shareFound = shareFound || titleOf(view) == "Video teilen";
  EXPECT_TRUE(shareFound);
}

TEST_F(LocalizedTextsTest, SettingsTitleIsFixedWhateverTheTableSays) {
  home->settingsBtnClicked();
  // One second of manual time lets the settings screen's presentation finish before
  // presentedViewController is read.
  advance(1);
  auto settings = std::dynamic_pointer_cast<screens::SettingsVC>(home->presentedViewController());
  ASSERT_TRUE(settings);
  auto title = std::dynamic_pointer_cast<ui::Label>(settings->view()->subviews().at(0));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Settings");
}

}  // namespace
