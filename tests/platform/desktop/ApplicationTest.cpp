/*
 * Tests the application object on a headless desktop: ApplicationMain launching the delegate once
 * and returning when the window's close event arrives, window focus changes turning into
 * background and foreground notifications, and the opener behind canOpenURL, open and
 * openDocument. OpenerTest points the RECLIP_OPENER setting at programs in a temporary directory
 * per process, calling Settings::reload after each setenv so the new value is read. A
 * RecordingOpener checks the exact arguments the opener got.
 */
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/Desktop.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationMain.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingOpener.h"

namespace {

// Only the type and the window event id are set; every other field is zeroed.
SDL_Event windowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = id;
  return event;
}

class CountingDelegate : public ui::ApplicationDelegate {
 public:
  explicit CountingDelegate(desktop::Desktop& desktop) : desktop_(desktop) {}

  // Records facts about the launch for the test to check once ApplicationMain has returned.
  bool didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) override {
    ++launches;
    // loopRan is set only by the block queued below, which runs once the main loop turns, so false
    // here means the launch came before the loop.
    launchedBeforeLoop = !loopRan;
    sameApplication = &application == &ui::Application::shared();
    emptyOptions = options.empty();
    // Capturing this holds because the test keeps the delegate in a shared_ptr beyond
    // ApplicationMain.
    dispatch::Queue::main().async([this] { loopRan = true; });
    // The user closes the window a moment later.
    dispatch::Queue::main().asyncAfter(dispatch::seconds(0.05), [this] {
      // The close event goes through the desktop's input router; it is what makes ApplicationMain
      // return.
      desktop_.input().handle(windowEvent(SDL_WINDOWEVENT_CLOSE));
    });
    return true;
  }

  int launches = 0;
  bool launchedBeforeLoop = false;
  bool loopRan = false;
  bool sameApplication = false;
  bool emptyOptions = false;

 private:
  desktop::Desktop& desktop_;
};

TEST(ApplicationTest, LaunchesOnceAndEndsWhenTheWindowCloses) {
  auto desktop = desktop::Desktop::start(desktop::DisplayMode::headless);
  ASSERT_TRUE(desktop);
  std::shared_ptr<CountingDelegate> delegate;
  char name[] = "reclip";
  char* argv[] = {name, nullptr};
  // The factory runs inside ApplicationMain; capturing by reference lets the test keep the
  // delegate it made.
  const int status = ui::ApplicationMain(1, argv, [&] {
    delegate = std::make_shared<CountingDelegate>(**desktop);
    return delegate;
  });
  // A closed window ends the run with status 0.
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(delegate);
  EXPECT_EQ(delegate->launches, 1);
  EXPECT_TRUE(delegate->launchedBeforeLoop);
  EXPECT_TRUE(delegate->loopRan);
  EXPECT_TRUE(delegate->sameApplication);
  EXPECT_TRUE(delegate->emptyOptions);
  // The application still holds the very delegate the factory returned.
  EXPECT_EQ(ui::Application::shared().delegate(), delegate);
  EXPECT_TRUE(ui::Application::shared().isTerminating());
}

TEST(ApplicationTest, FocusChangesPostBackgroundAndForegroundOnce) {
  auto started = desktop::Desktop::start(desktop::DisplayMode::headless);
  ASSERT_TRUE(started);
  desktop::InputRouter& input = (*started)->input();
  ui::Application& application = ui::Application::shared();
  std::vector<std::string> posted;
  std::vector<ui::ApplicationState> stateWhilePosted;
  // Any shared object serves as the observer passed to addObserver.
  auto observer = std::make_shared<int>();
  for (const char* name : {ui::Application::didEnterBackgroundNotification,
                           ui::Application::willEnterForegroundNotification}) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        observer, name, [&](const foundation::Notification& notification) {
          posted.push_back(notification.name);
          stateWhilePosted.push_back(application.applicationState());
        });
  }

  // The window takes focus as it opens: the app is already active.
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  // Gaining focus while already active posts nothing.
  EXPECT_TRUE(posted.empty());

  // Losing focus twice must still post only once.
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(application.applicationState(), ui::ApplicationState::background);
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(application.applicationState(), ui::ApplicationState::active);

  // Two duplicated pairs of events yield exactly one notification each.
  EXPECT_EQ(posted, (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification",
                                              "UIApplicationWillEnterForegroundNotification"}));
  // Will-enter-foreground comes while the app is still in the background.
  EXPECT_EQ(stateWhilePosted,
            (std::vector<ui::ApplicationState>{ui::ApplicationState::background,
                                               ui::ApplicationState::background}));
}

// The opener is a program that records the arguments it was given.
class OpenerTest : public testing::Test {
 protected:
  // Removing the directory after each test drops its scripts and recorded arguments.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path writeScript(const std::string& name, const std::string& body) {
    std::filesystem::path path = dir_ / name;
    // The shebang makes the body run under sh; owner_all gives the owner read, write and execute
    // permission.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  std::vector<std::string> recordedArguments() const {
    // A zero timeout reads only what was already recorded; with nothing recorded the list is
    // empty.
    return opener_.waitForArguments(std::chrono::seconds(0)).value_or(std::vector<std::string>{});
  }

  // Runs `open` on `url` and waits for its completion; none when it never came.
  template <typename Open>
  std::optional<bool> waitFor(Open open, const foundation::URL& url) {
    // open is a member function pointer, Application::open or Application::openDocument, called on
    // the shared application; the callback stores whether it succeeded.
    std::optional<bool> result;
    (ui::Application::shared().*open)(url, [&](bool success) { result = success; });
    // Runs the main loop until the callback has come or the patience runs out; no value then means
    // it never completed.
    dispatch::RunLoop::main().runUntil([&] { return result.has_value(); }, testsupport::kPatience);
    return result;
  }
  std::optional<bool> openAndWait(const std::string& text) {
    // The text is dereferenced as parsed, so every text passed here must be a valid URL.
    return waitFor(&ui::Application::open, *foundation::URL::fromString(text));
  }

  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("reclip-opener-" + std::to_string(getpid()));
  // Members initialise in declaration order, so dir_ is set before the recording opener is built
  // from it.
  testsupport::RecordingOpener opener_{dir_};
};

TEST_F(OpenerTest, CanOpenWebAndMailAddressesOnlyWithAnOpener) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://www.tiktok.com/", true}, {"http://x.test/a?b=c", true},
      {"mailto:support@x.test", true},   {"HTTPS://X.TEST/", true},
      {"ftp://x.test/file", false},      {"file:///etc/passwd", false},
      {"tel:+15550100", false},          {"relative/path", false},
  };
  for (const Case& c : cases) {
    // Only http and https, with the scheme in either case, and mailto are openable; other schemes
    // and a relative path are not.
    EXPECT_EQ(ui::Application::shared().canOpenURL(*foundation::URL::fromString(c.url)), c.openable)
        << c.url;
  }

  // An absolute path to no file: canOpenURL is false, and open still completes, with false.
  setenv("RECLIP_OPENER", (dir_ / "missing-opener").c_str(), 1);
  foundation::Settings::reload();
  EXPECT_FALSE(
      ui::Application::shared().canOpenURL(*foundation::URL::fromString("https://x.test/")));
  EXPECT_EQ(openAndWait("https://x.test/"), false);

  // A bare name is looked up on $PATH, as the desktop's xdg-open is.
  setenv("RECLIP_OPENER", "reclip-no-such-opener", 1);
  foundation::Settings::reload();
  EXPECT_FALSE(
      ui::Application::shared().canOpenURL(*foundation::URL::fromString("https://x.test/")));
  // sh is found on $PATH, so the bare name resolves.
  setenv("RECLIP_OPENER", "sh", 1);
  foundation::Settings::reload();
  EXPECT_TRUE(
      ui::Application::shared().canOpenURL(*foundation::URL::fromString("https://x.test/")));
}

TEST_F(OpenerTest, HandsTheAddressOverAsOneArgumentWithoutAShell) {
  const std::filesystem::path pwned = dir_ / "pwned";
  // The address holds ;, $IFS, $( ) and quotes; run through a shell, it would create the file
  // pwned.
  const std::string address =
      "https://x.test/a;touch$IFS" + pwned.string() + "&b=$(touch$IFS" + pwned.string() + ")'x'";
  // The test only means something if the URL parser accepts this text.
  ASSERT_TRUE(foundation::URL::fromString(address)) << "the address must be a URL";

  EXPECT_EQ(openAndWait(address), true);
  // The opener got exactly one argument, equal to the address.
  EXPECT_EQ(recordedArguments(), std::vector<std::string>{address});
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(OpenerTest, ReportsAFailingOpener) {
  // The script exits with status 3; a nonzero status makes the completion false.
  setenv("RECLIP_OPENER", writeScript("failing", "exit 3\n").c_str(), 1);
  foundation::Settings::reload();
  EXPECT_EQ(openAndWait("https://x.test/"), false);
  // Refused addresses never reach the opener.
  setenv("RECLIP_OPENER", opener_.program().c_str(), 1);
  foundation::Settings::reload();
  EXPECT_EQ(openAndWait("ftp://x.test/"), false);
  // The ftp address is refused before any program starts, so the recording opener never ran.
  EXPECT_FALSE(opener_.ran());
}

TEST_F(OpenerTest, OpensOnlyFilesInsideDocumentsEachAsOneArgument) {
  // value() throws if the app container has no Documents folder.
  const std::filesystem::path documents = foundation::AppContainer::documents().value();
  const std::filesystem::path clip = documents / "my clip.mp4";
  std::ofstream(clip) << "video";
  std::filesystem::create_directories(dir_ / "outside");
  std::ofstream(dir_ / "outside" / "secret.mp4") << "secret";
  // A link inside Documents that points outside it.
  std::filesystem::create_symlink(dir_ / "outside", documents / "link");

  struct Case {
    std::filesystem::path path;
    bool opened;
  };
  // A file outside, paths that climb out of Documents with .., a path through the link and the
  // Documents folder itself are all refused; only the regular file inside opens.
  const Case cases[] = {
      {dir_ / "outside" / "secret.mp4", false},
      {documents / ".." / "Documents-not" / "x.mp4", false},
      {documents / ".." / "Library" / "store.sqlite", false},
      {documents / "link" / "secret.mp4", false},
      {documents, false},
      {clip, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(waitFor(&ui::Application::openDocument, foundation::URL::fileURL(c.path)), c.opened)
        << c.path;
    if (!c.opened) {
      // A refused path must not start the opener at all.
      EXPECT_FALSE(opener_.ran()) << c.path;
    }
  }
  // Only the one clip reached the opener, as its canonical path in a single argument, space
  // included.
  EXPECT_EQ(recordedArguments(),
            std::vector<std::string>{std::filesystem::canonical(clip).string()});
  // A web address is refused as a document.
  EXPECT_EQ(
      waitFor(&ui::Application::openDocument, *foundation::URL::fromString("https://x.test/a.mp4")),
      false);
}

}  // namespace
