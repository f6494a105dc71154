// The desktop window's goals, each measured against a bare SDL window that
// presents the same way (bare_window), side by side in one run: the two
// sides run as child processes in turn, A B A B, and each reports the CPU
// of all its threads (getrusage) over the same stretch.
//   - grid drag: 1,000 reposts, a drag down and back up over 280 frames at
//     60 fps: main-thread work per frame (touch, layout, drawing, present);
//     p95 <= 8 ms and no frame over 16.7 ms on the way back, where every
//     cover shown has been shown before. Reference: a whole-window present.
//   - loading view showing, over the grid of 1,000 reposts: process CPU
//     <= 0.25x the bare window redrawing all of itself at 60 fps; printed
//     beside it, the same bare window drawn through SDL's default renderer.
//   - start-up to first frame with 1,000 stored reposts (the launch as the
//     app runs it), from the spawn to the first frame shown: <= 2x the bare
//     window's first frame.
//   - idle window (hidden loading animation included): ~0 % CPU and no
//     wake-ups, beside the bare window waiting for events.
// Run under a display: bench/desktop/run.sh starts Xvfb for it.
// Usage: desktop_bench [rounds]   (children: desktop_bench --child <mode>)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/Measure.h"
#include "platform/desktop/Desktop.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "screens/AppDelegate.h"
#include "screens/HomeVC.h"
#include "store/DatabaseHandler.h"
#include "store/Video.h"
#include "store/Videos.h"

namespace {

constexpr int kReposts = 1000;
constexpr double kSeconds = 5;
constexpr double kWarmUpSeconds = 1;
constexpr int kDragFrames = 280;
constexpr double kDragPointsPerFrame = 20;

using Clock = std::chrono::steady_clock;

// Distinct covers of the size the cover step makes, as JPEG; the list
// repeats them, each repost with bytes of its own.
std::vector<foundation::Bytes> makeCovers() {
  std::vector<foundation::Bytes> covers;
  for (int c = 0; c < 64; ++c) {
    media::Image image(540, 960);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.data());
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / image.width() + c * 37);
        const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / image.height() + c * 11);
        const std::uint32_t blue = static_cast<std::uint32_t>((x ^ y) + c * 5);
        pixels[y * image.width() + x] =
            0xff000000u | (red & 0xff) << 16 | (green & 0xff) << 8 | (blue & 0xff);
      }
    }
    auto jpeg = media::ImageCodec::jpegData(image, 0.8);
    if (!jpeg) {
      std::fprintf(stderr, "cannot make a cover\n");
      std::exit(1);
    }
    covers.push_back(std::move(*jpeg));
  }
  return covers;
}

std::shared_ptr<store::Video> makeVideo(const foundation::Bytes& cover, int i) {
  auto video = std::make_shared<store::Video>();
  video->cover_image_data = cover;
  video->videoName = "video-" + std::to_string(i) + ".mp4";
  video->tiktok_url = foundation::URL::fromString("https://www.tiktok.com/@a/video/" +
                                                  std::to_string(7312345678901234567LL + i));
  video->viewCount = 2'400'000 + i;
  video->likeCount = 120'000 + i;
  video->commentCount = 3'400 + i;
  video->shareCount = 900 + i;
  return video;
}

// ---- the app's side, in a child process -------------------------------------

struct Home {
  std::unique_ptr<desktop::Desktop> desktop;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<screens::HomeVC> home;
};

Home openHome() {
  Home home;
  auto started = desktop::Desktop::start(desktop::DisplayMode::window);
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().localizedDescription.c_str());
    std::exit(1);
  }
  home.desktop = std::move(*started);
  const auto covers = makeCovers();
  for (int i = 0; i < kReposts; ++i)
    store::videos().push_back(makeVideo(covers[i % covers.size()], i));
  home.window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  home.window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::light);
  home.window->makeKeyAndVisible();
  home.home = std::make_shared<screens::HomeVC>();
  home.window->setRootViewController(home.home);
  return home;
}

void runFor(double seconds) {
  dispatch::Queue::main().asyncAfter(dispatch::seconds(seconds),
                                     [] { dispatch::RunLoop::main().stop(); });
  dispatch::RunLoop::main().run();
}

// The home screen as a repost runs: blur up, loading view shown.
void childLoading(bool shown) {
  Home home = openHome();
  if (shown) {
    home.home->blurEffectView->setHidden(false);
    home.home->blurEffectView->setAlpha(1);
    home.home->view_loading->setHidden(false);
  }
  runFor(kWarmUpSeconds);
  windowbench::Stretch stretch;
  stretch.start();
  runFor(kSeconds);
  stretch.stop();
}

void childDrag() {
  Home home = openHome();
  runFor(kWarmUpSeconds);
  ui::Window& window = *home.window;
  const ui::Rect grid =
      home.home->collectionView->convert(home.home->collectionView->bounds(), nullptr);
  ui::Point finger{grid.midX(), grid.midY()};
  window.sendTouch(ui::TouchPhase::began, finger);
  std::vector<double> all;
  std::vector<double> seen;    // frames showing only covers shown before
  std::vector<double> layout;  // the touch: scrolling, cells and their covers
  windowbench::Stretch stretch;
  stretch.start();
  auto next = Clock::now();
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(windowbench::kFrameSeconds));
  for (int frame = 0; frame < kDragFrames; ++frame) {
    next += period;
    std::this_thread::sleep_until(next);
    const auto began = Clock::now();
    finger.y += frame < kDragFrames / 2 ? -kDragPointsPerFrame : kDragPointsPerFrame;
    window.sendTouch(ui::TouchPhase::moved, finger);
    layout.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    dispatch::RunLoop::main().runUntilIdle();
    // The desktop draws at the end of the turn when the frame is due; when
    // the run loop judged it a hair early, it is drawn here.
    if (window.needsRedraw()) {
      window.willDrawFrame();
      if (home.desktop->window()->draw(window))
        home.desktop->window()->present();
    }
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    all.push_back(millis);
    if (frame >= kDragFrames / 2)
      seen.push_back(millis);
  }
  window.sendTouch(ui::TouchPhase::ended, finger);
  int late = 0;
  for (double millis : seen)
    late += millis > 1000 * windowbench::kFrameSeconds ? 1 : 0;
  stretch.stop(windowbench::frameFigures(all, "frame") + " " +
               windowbench::frameFigures(seen, "seen") + " " +
               windowbench::frameFigures(layout, "layout") + " seen_late=" + std::to_string(late));
}

// The launch as the app runs it, until its first frame is on screen.
int childStartup(char* program) {
  auto desktop = desktop::Desktop::start();
  if (!desktop) {
    std::fprintf(stderr, "%s\n", desktop.error().localizedDescription.c_str());
    return 1;
  }
  // Runs after the desktop's own observer, which draws at the end of a turn.
  dispatch::RunLoop::main().addTurnObserver([] {
    auto window = ui::Window::keyWindow();
    if (window && window->rootViewController() && !window->needsDisplay()) {
      std::printf("frame\n");
      std::fflush(stdout);
      std::_Exit(0);
    }
  });
  char* argv[] = {program, nullptr};
  return ui::ApplicationMain(1, argv, [] { return std::make_shared<screens::AppDelegate>(); });
}

// ---- the parent --------------------------------------------------------------

struct ChildRun {
  std::map<std::string, double> figures;
  double secondsToFirstLine = 0;
  bool ok = false;
};

// Runs `argv`, timing the first line it prints from the spawn, and reads the
// key=value pairs of its output.
ChildRun runChild(const std::vector<std::string>& args) {
  ChildRun run;
  int out[2];
  if (pipe(out) != 0)
    return run;
  const auto spawned = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const auto& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::_Exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  bool firstLine = false;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (!firstLine && text.find('\n') != std::string::npos) {
      firstLine = true;
      run.secondsToFirstLine = std::chrono::duration<double>(Clock::now() - spawned).count();
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && firstLine;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals != std::string::npos)
      run.figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
  }
  if (!run.ok)
    std::fprintf(stderr, "%s failed:\n%s\n", args[0].c_str(), text.c_str());
  return run;
}

double median(std::vector<double> values) {
  return windowbench::quantile(std::move(values), 0.5);
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double cpuShare(const ChildRun& run) {
  const double wall = run.figures.at("wall");
  return wall > 0 ? run.figures.at("cpu") / wall : 0;
}

const char* verdict(bool met) {
  return met ? "met" : "NOT MET";
}

// A store of `reposts` for the launch, past the onboarding, made in a child
// so that this process holds no store or defaults of its own.
void populateHome(const std::filesystem::path& home, int reposts) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::filesystem::create_directories(home);
    setenv("RECLIP_HOME", home.c_str(), 1);
    // Saving logs each record; the figures keep the output.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    const auto covers = makeCovers();
    for (int i = 0; i < reposts; ++i) {
      if (!store::saveVideo(*makeVideo(covers[i % covers.size()], i)))
        _exit(1);
    }
    foundation::UserDefaults::standard().set(std::string("userFirst"), "userFirst");
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cannot make the home %s\n", home.c_str());
    std::exit(1);
  }
}

double loadAverage() {
  double load[3] = {0, 0, 0};
  return getloadavg(load, 3) > 0 ? load[0] : -1;
}

int parent(const std::string& self, int rounds) {
  const std::string bare = (std::filesystem::path(self).parent_path() / "bare_window").string();
  const std::string seconds = std::to_string(kSeconds);
  std::printf(
      "window benchmarks: %d rounds, A (app) B (bare SDL window) in turn; load average %.2f\n",
      rounds, loadAverage());
  std::fflush(stdout);

  // Grid drag.
  std::vector<double> p95s, medians, layoutP95s, seenMax, late, barePresent, dragCpu;
  for (int round = 0; round < rounds; ++round) {
    ChildRun app = runChild({self, "--child", "drag"});
    ChildRun ref = runChild({bare, "redraw", "2"});
    if (!app.ok || !ref.ok)
      return 1;
    p95s.push_back(app.figures["frame_p95"]);
    medians.push_back(app.figures["frame_p50"]);
    layoutP95s.push_back(app.figures["layout_p95"]);
    seenMax.push_back(app.figures["seen_max"]);
    late.push_back(app.figures["seen_late"]);
    dragCpu.push_back(cpuShare(app));
    barePresent.push_back(ref.figures["frame_p50"]);
  }
  std::printf(
      "grid drag, %d reposts, scale 2: main-thread work per frame p95 median %.2f ms (min %.2f; "
      "goal <= 8 ms): %s; median frame %.2f ms, of which the touch (scrolling, cells, covers) "
      "p95 %.2f ms; frames over 16.7 ms on the way back (covers seen before): median %.0f, "
      "max %.0f (goal 0): %s; slowest such frame %.2f ms; CPU %.0f %% of a core; reference: the "
      "bare window's whole-window present %.2f ms\n",
      kReposts, median(p95s), minimum(p95s), verdict(median(p95s) <= 8), median(medians),
      median(layoutP95s), median(late), *std::max_element(late.begin(), late.end()),
      verdict(*std::max_element(late.begin(), late.end()) == 0), median(seenMax),
      100 * median(dragCpu), median(barePresent));
  std::fflush(stdout);

  // Loading view.
  std::vector<double> ratios, appCpu, refCpu, glCpu, glRatios;
  for (int round = 0; round < rounds; ++round) {
    ChildRun app = runChild({self, "--child", "loading"});
    ChildRun ref = runChild({bare, "redraw", seconds});
    ChildRun gl = runChild({bare, "renderer", seconds});
    if (!app.ok || !ref.ok || !gl.ok)
      return 1;
    appCpu.push_back(cpuShare(app));
    refCpu.push_back(cpuShare(ref));
    glCpu.push_back(cpuShare(gl));
    ratios.push_back(cpuShare(app) / cpuShare(ref));
    glRatios.push_back(cpuShare(app) / cpuShare(gl));
  }
  std::printf(
      "loading view showing: CPU %.1f %% of a core vs the bare window redrawing all of itself at "
      "60 fps through the same surface path %.1f %% (medians); ratio min %.2f median %.2f (goal "
      "<= 0.25): %s; beside the bare window through SDL's default renderer (%.1f %%): ratio min "
      "%.2f median %.2f\n",
      100 * median(appCpu), 100 * median(refCpu), minimum(ratios), median(ratios),
      verdict(median(ratios) <= 0.25), 100 * median(glCpu), minimum(glRatios), median(glRatios));
  std::fflush(stdout);

  // Start-up to first frame: the launch as the app runs it, with 1,000
  // reposts and with an empty store, beside the bare window, in turn.
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  const std::filesystem::path full = tmp / ("reclip-bench-" + std::to_string(getpid()));
  const std::filesystem::path empty = tmp / ("reclip-bench-empty-" + std::to_string(getpid()));
  populateHome(full, kReposts);
  populateHome(empty, 0);
  auto launch = [&](const std::filesystem::path& home) {
    setenv("RECLIP_HOME", home.c_str(), 1);
    return runChild({self, "--child", "startup"});
  };
  std::vector<double> fullStart, emptyStart, refStart, emptyRatios, bareRatios;
  for (int round = 0; round < rounds; ++round) {
    ChildRun app = launch(full);
    ChildRun fresh = launch(empty);
    ChildRun ref = runChild({bare, "startup"});
    if (!app.ok || !fresh.ok || !ref.ok)
      return 1;
    fullStart.push_back(app.secondsToFirstLine);
    emptyStart.push_back(fresh.secondsToFirstLine);
    refStart.push_back(ref.secondsToFirstLine);
    emptyRatios.push_back(app.secondsToFirstLine / fresh.secondsToFirstLine);
    bareRatios.push_back(app.secondsToFirstLine / ref.secondsToFirstLine);
  }
  std::filesystem::remove_all(full);
  std::filesystem::remove_all(empty);
  std::printf(
      "start-up to first frame, %d reposts: %.0f ms vs the empty store %.0f ms (medians); ratio "
      "min %.2f median %.2f (goal <= 1.2): %s; vs the bare window's first frame %.0f ms: ratio "
      "min %.2f median %.2f (goal <= 2): %s\n",
      kReposts, 1000 * median(fullStart), 1000 * median(emptyStart), minimum(emptyRatios),
      median(emptyRatios), verdict(median(emptyRatios) <= 1.2), 1000 * median(refStart),
      minimum(bareRatios), median(bareRatios), verdict(median(bareRatios) <= 2));
  std::fflush(stdout);

  // Idle.
  std::vector<double> idleCpu, idleWakeups, refIdleCpu, refWakeups;
  for (int round = 0; round < rounds; ++round) {
    ChildRun app = runChild({self, "--child", "idle"});
    ChildRun ref = runChild({bare, "idle", seconds});
    if (!app.ok || !ref.ok)
      return 1;
    idleCpu.push_back(cpuShare(app));
    idleWakeups.push_back(app.figures["switches"] / app.figures["wall"]);
    refIdleCpu.push_back(cpuShare(ref));
    refWakeups.push_back(ref.figures["switches"] / ref.figures["wall"]);
  }
  std::printf(
      "idle window (loading animation hidden): CPU %.2f %% of a core, %.1f wake-ups a second "
      "(medians; goal ~0): %s; reference: the bare window waiting for events %.2f %%, %.1f "
      "wake-ups a second\n",
      100 * median(idleCpu), median(idleWakeups),
      verdict(median(idleCpu) < 0.005 && median(idleWakeups) < 1), 100 * median(refIdleCpu),
      median(refWakeups));
  std::printf("load average at the end %.2f\n", loadAverage());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Frames are measured at two pixels a point unless told otherwise.
  setenv("RECLIP_SCALE", "2", 0);
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
    const std::string mode = argv[2];
    if (mode == "drag") {
      childDrag();
    } else if (mode == "loading") {
      childLoading(true);
    } else if (mode == "idle") {
      childLoading(false);
    } else if (mode == "startup") {
      return childStartup(argv[0]);
    } else {
      return 2;
    }
    std::_Exit(0);
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  return parent(std::filesystem::read_symlink("/proc/self/exe").string(), rounds > 0 ? rounds : 3);
}
