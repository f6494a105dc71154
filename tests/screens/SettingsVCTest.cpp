#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/StoreReviewController.h"
#include "platform/ui/Window.h"
#include "screens/Presentation.h"
#include "screens/ScreenMetrics.h"
#include "screens/SettingsVC.h"
#include "tests/support/Patience.h"

namespace {

using ui::Rect;

// Window size, in points, that every expected frame below is a fraction of.
constexpr double W = 390;
constexpr double H = 844;

// Compares the origin and the size of a frame, each within the same tolerance.
void expectFrame(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Keeps each looked-up environment name in a static map so the returned pointer stays valid for
// setenv. Map nodes never move, and a repeated key keeps its first entry.
const char* env(const char* key) {
  static std::map<std::string, std::string> names;
  return names.emplace(key, foundation::Settings::environmentName(key)).first->second.c_str();
}

// Stands in for the home screen: full screen, it sets the metrics as it loads.
class HomeStandIn : public ui::ViewController {
 public:
  // Sets the global width, height and font scale from this full-window view when it loads, before
  // the settings screen is built on top of it.
  void viewDidLoad() override { screens::setScreenMetrics(*view()); }
};

// Shows the settings screen over a home stand-in, with an opener program that
// records each address it is handed, one a line.
class SettingsVCTest : public testing::Test {
 protected:
  void SetUp() override {
    // Animations then move only when the test advances this clock.
    dispatch::Clock::install(clock);
    // The folder is named by process id, so test processes running at once use separate opener
    // programs and logs.
    const auto dir =
        std::filesystem::temp_directory_path() / ("reclip-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    opener = dir / "opener";
    openedLog = dir / "opened";
    // The script appends its first argument and a newline to the log, so the log holds one opened
    // address per line in call order.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << openedLog.string() << "'\n";
    // The owner needs execute permission, or the script cannot be run as the opener.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("RECLIP_OPENER", opener.c_str(), 1);
    // The opener path is read on the first reload. The second reload picks up the three values
    // stored under the environment names that env resolves.
    foundation::Settings::reload();
    setenv(env("supportEmail"), "help+desk@example.org", 1);
    setenv(env("termsURL"), "https://example.org/terms", 1);
    setenv(env("privacyURL"), "https://example.org/privacy", 1);
    foundation::Settings::reload();

    // The window has to be key and visible before a root is set and a screen is presented on it.
    window->makeKeyAndVisible();
    window->setRootViewController(home);
    screens::presentScreen(*home, settings);
    settle();
  }

  // Removes the folder that holds both the opener and its log.
  void TearDown() override { std::filesystem::remove_all(opener.parent_path()); }

  void settle() {
    // One simulated second, then the main queue is drained, so a pending present or dismiss
    // animation can complete.
    clock->advance(dispatch::seconds(1));
    dispatch::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<ui::Button> row(std::size_t index) {
    // Subviews 0 and 1 are the title and the cross, so row 0 is subview 2.
    return std::dynamic_pointer_cast<ui::Button>(settings->view()->subviews().at(2 + index));
  }

  void tapView(const ui::View& view) {
    // Converting to nullptr gives window coordinates, which Window::tap takes.
    const Rect frame = view.convert(view.bounds(), nullptr);
    window->tap({frame.midX(), frame.midY()});
  }

  // Returns the whole log, or an empty string while the opener has recorded nothing.
  std::string opened() const {
    std::ifstream in(openedLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The opener runs in its own process: waits (in real time) for its record.
  std::string waitForOpened() {
    testsupport::waitUntil([&] { return !opened().empty(); });
    // Reads the log again, so the result holds every line written by then, not only the first.
    return opened();
  }

  // Runs main-queue work until `done` holds, in real time.
  template <typename Condition>
  bool runUntil(Condition done) {
    // Sleeps 5 ms between drains, which lets work from other threads reach the main queue before
    // the deadline set by kPatience.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      dispatch::RunLoop::main().runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Checks once more after the loop, so a condition met just at the deadline still counts.
    return done();
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, W, H});
  std::shared_ptr<HomeStandIn> home = std::make_shared<HomeStandIn>();
  std::shared_ptr<screens::SettingsVC> settings = std::make_shared<screens::SettingsVC>();
  std::filesystem::path opener;
  std::filesystem::path openedLog;
};

// Expects six subviews in order: title, cross, then the four rows.
TEST_F(SettingsVCTest, LaysOutWithTheHomeScreensMetricsAndFixedFonts) {
  const auto& views = settings->view()->subviews();
  ASSERT_EQ(views.size(), 6u);
  EXPECT_EQ(settings->view()->backgroundColor(), ui::Color::white());

  EXPECT_EQ(views[0], settings->titleLabel());
  // With W 390 and H 844 this is the frame 97.5, 50.64, 195 by 55.282.
  expectFrame(settings->titleLabel()->frame(), {0.25 * W, 0.06 * H, 0.5 * W, 0.0655 * H});
  EXPECT_EQ(settings->titleLabel()->text(), "Settings");
  EXPECT_EQ(settings->titleLabel()->numberOfLines(), 2);
  // The font size is 24 even though the font scale is below 1, so fonts here are not multiplied by
  // it.
  EXPECT_EQ(settings->titleLabel()->font(), *ui::Font::named("Avenir-Black", 24));

  EXPECT_EQ(views[1], settings->btnCross());
  // 48.75 is 0.125 × W. A y of 53.906 plus half of 48.75 gives the centre 78.281, which is 0.09275
  // × H. The looser tolerance covers the rounded 53.906.
  expectFrame(settings->btnCross()->frame(), {0.02 * W, 53.906, 48.75, 48.75}, 1e-3);
  EXPECT_NEAR(settings->btnCross()->center().y, 0.09275 * H, 1e-9);
  EXPECT_FALSE(settings->btnCross()->adjustsImageWhenHighlighted());

  const char* titles[] = {"Contact Us", "Rate Us", "Terms of Use", "Privacy Policy"};
  // The first top is 0.145 × H. Each next row is 80.18 lower, which is (0.07 + 0.025) × H, so rows
  // are 0.07 × H tall with a gap of 0.025 × H.
  const double tops[] = {122.38, 202.56, 282.74, 362.92};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(titles[i]);
    auto button = row(i);
    ASSERT_TRUE(button);
    expectFrame(button->frame(), {15.6, tops[i], 358.8, 59.08}, 1e-9);
    EXPECT_EQ(button->title(ui::ControlState::normal), titles[i]);
    EXPECT_EQ(button->titleFont(), *ui::Font::named("Avenir-Light", 18));
    EXPECT_TRUE(button->image(ui::ControlState::normal));
    EXPECT_FALSE(button->adjustsImageWhenHighlighted());
    EXPECT_EQ(button->layer().shadowRadius(), 15);
    EXPECT_EQ(button->layer().cornerRadius(), 20);
    EXPECT_FALSE(button->clipsToBounds());
  }
  // The last row's frame is also left in the shared layoutFrame.
  EXPECT_EQ(screens::layoutFrame, row(3)->frame());
}

TEST_F(SettingsVCTest, NeverTakesMetricsOfItsOwn) {
  // Whatever the screen below left is what the layout uses.
  screens::setScreenMetrics(ui::View(Rect{0, 0, 300, 600}));
  // Calling view() loads the screen, and loading must leave the 300 by 600 metrics unchanged.
  auto other = std::make_shared<screens::SettingsVC>();
  other->view();
  EXPECT_EQ(screens::screenWidth, 300);
  EXPECT_EQ(screens::screenHeight, 600);
  auto first = std::dynamic_pointer_cast<ui::Button>(other->view()->subviews().at(2));
  // For 300 by 600 the first row's frame is 12, 87, 276 by 42.
  expectFrame(first->frame(), {0.04 * 300, 0.145 * 600, 0.92 * 300, 0.07 * 600});
}

TEST_F(SettingsVCTest, BackDismissesToTheHomeScreen) {
  tapView(*settings->btnCross());
  // The dismissal is animated, so it is still under way right after the tap.
  EXPECT_TRUE(settings->isBeingDismissed());
  settle();
  EXPECT_FALSE(home->presentedViewController());
}

TEST_F(SettingsVCTest, ContactComposesToTheSupportAddressAndSendHandsItToTheMailProgram) {
  tapView(*row(0));
  auto composer =
      std::dynamic_pointer_cast<ui::MailComposeViewController>(settings->presentedViewController());
  ASSERT_TRUE(composer);
  // The composer appears without an animated transition.
  EXPECT_FALSE(composer->isTransitionEnabled());
  EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{"help+desk@example.org"});
  EXPECT_EQ(composer->subject(), "");
  EXPECT_EQ(composer->messageBody(), "I need help");
  EXPECT_TRUE(composer->isBodyHTML());
  settle();

  // Taps at window points near the top right corner, where Send sits after the settle.
  window->tap({W - 40, 28});  // Send
  // In the address, the plus is escaped as %2B and spaces as %20. The empty subject leaves no
  // subject field.
  EXPECT_EQ(waitForOpened(), "mailto:help%2Bdesk@example.org?body=I%20need%20help\n");
  // The opener runs in its own process and the composer closes afterwards, so this polls the main
  // queue in real time rather than advancing the clock.
  EXPECT_TRUE(runUntil([&] { return composer->isBeingDismissed(); }));
  settle();
  EXPECT_FALSE(settings->presentedViewController());
  // Only the composer closes. Settings stays presented over home.
  EXPECT_EQ(home->presentedViewController(), settings);
}

TEST_F(SettingsVCTest, CancelledMailClosesTheComposerAndSendsNothing) {
  tapView(*row(0));
  auto composer = settings->presentedViewController();
  ASSERT_TRUE(composer);
  settle();
  // Cancel is at the top left, mirroring Send.
  window->tap({40, 28});  // Cancel
  settle();
  EXPECT_FALSE(settings->presentedViewController());
  EXPECT_EQ(home->presentedViewController(), settings);
  EXPECT_EQ(opened(), "");
}

TEST_F(SettingsVCTest, ContactDoesNothingWhenMailCannotBeSent) {
  // The opener path names a file that is never created, so the reloaded settings report that mail
  // cannot be sent.
  setenv("RECLIP_OPENER", (opener.parent_path() / "missing").c_str(), 1);
  foundation::Settings::reload();
  tapView(*row(0));
  EXPECT_FALSE(settings->presentedViewController());
}

// Rows 2 and 3 open the terms and privacy addresses. A case with an empty expected string must
// open nothing.
TEST_F(SettingsVCTest, PagesOpenOnlyAddressesTheSystemCanOpen) {
  struct Case {
    const char* terms;
    const char* privacy;
    std::size_t row;
    const char* expected;
  } cases[] = {
      {"https://example.org/terms", "https://example.org/privacy", 2,
       "https://example.org/terms\n"},
      {"https://example.org/terms", "https://example.org/privacy", 3,
       "https://example.org/privacy\n"},
      {"ftp://example.org/terms", "https://example.org/privacy", 2, ""},  // refused by the system
      {"https://example.org/terms", "not an address", 3, ""},             // not a URL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terms) + " " + c.privacy);
    // Each case starts without a log, so the result holds only this case's line.
    std::filesystem::remove(openedLog);
    setenv(env("termsURL"), c.terms, 1);
    setenv(env("privacyURL"), c.privacy, 1);
    foundation::Settings::reload();
    tapView(*row(c.row));
    // A non-empty expected value means the address should have gone to the opener.
    if (*c.expected) {
      EXPECT_EQ(waitForOpened(), c.expected);
    } else {
      // An address that opens, tapped after: once it is there, a refused one
      // would have been there before it.
      setenv(env("termsURL"), "https://example.org/marker", 1);
      foundation::Settings::reload();
      tapView(*row(2));
      EXPECT_EQ(waitForOpened(), "https://example.org/marker\n");
    }
    // Opening a page never presents a screen over settings.
    EXPECT_FALSE(settings->presentedViewController());
  }
}

TEST_F(SettingsVCTest, RateShowsTheStorePromptOncePerRun) {
  tapView(*row(1));
  auto prompt =
      std::dynamic_pointer_cast<ui::StoreReviewController>(settings->presentedViewController());
  ASSERT_TRUE(prompt);
  settle();
  // Tapping star index 3 gives a rating of 4. It selects that star and leaves the higher ones
  // unselected.
  tapView(*prompt->starButtons().at(3));
  EXPECT_EQ(prompt->rating(), 4);
  EXPECT_TRUE(prompt->starButtons().at(3)->isSelected());
  EXPECT_FALSE(prompt->starButtons().at(4)->isSelected());
  tapView(*prompt->closeButton());
  settle();
  EXPECT_FALSE(settings->presentedViewController());

  // A second tap in the same run presents nothing.
  tapView(*row(1));
  EXPECT_FALSE(settings->presentedViewController());
  // Rating never hands an address to the opener.
  EXPECT_EQ(opened(), "");
}

}  // namespace
