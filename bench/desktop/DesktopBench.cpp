// The desktop window's costs, each beside a reference in the same run:
// - idle: process CPU over 10 s with the loading animation playing in a
//   hidden loading view, beside a bare SDL window waiting for events;
// - frames: the time to draw one frame at scale 2 with the loading animation
//   showing, beside the same screen with it hidden, and the time the display
//   server then takes to show a frame.
// Run under a display (bench/desktop/run.sh starts Xvfb), or with
// SDL_VIDEODRIVER=offscreen to draw without one.
#include <benchmark/benchmark.h>
#include <time.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/desktop/Desktop.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/AnimationView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kIdleSeconds = 10;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The home screen's loading view over a white screen with a title.
struct LoadingScreen {
  LoadingScreen() {
    const ui::Rect bounds = ui::Screen::main().bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    window = std::make_shared<ui::Window>(bounds);
    window->setBackgroundColor(ui::Color::white());
    auto title = std::make_shared<ui::Label>(ui::Rect{0.05 * w, 0.06 * h, 0.9 * w, 0.05 * h});
    title->setText("Videos");
    title->setFont(ui::Font::systemFont(28, ui::Font::Weight::black));
    window->addSubview(title);
    loadingView = std::make_shared<ui::View>(bounds);
    window->addSubview(loadingView);
    animation = std::make_shared<ui::AnimationView>("98993-three-dots-loading");
    animation->setFrame({0.325 * w, 0.325 * h, 0.35 * w, 0.35 * h});
    animation->setLoopMode(ui::LoopMode::loop);
    animation->setBackgroundBehavior(ui::BackgroundBehavior::pauseAndRestore);
    loadingView->addSubview(animation);
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 0.6 * h, w, 0.05 * h});
    label->setText("Downloading...");
    label->setTextAlignment(ui::TextAlignment::center);
    loadingView->addSubview(label);
    window->makeKeyAndVisible();
    animation->play();
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> loadingView;
  std::shared_ptr<ui::AnimationView> animation;
};

std::unique_ptr<desktop::Desktop> startDesktop(benchmark::State& state) {
  auto desktop = desktop::Desktop::start(desktop::DisplayMode::window);
  if (!desktop) {
    state.SkipWithError(desktop.error().localizedDescription.c_str());
    return nullptr;
  }
  return std::move(*desktop);
}

void reportCpu(benchmark::State& state, double cpuSeconds, double wallSeconds) {
  state.SetIterationTime(wallSeconds);
  state.counters["cpu_seconds"] = cpuSeconds;
  state.counters["cpu_percent"] = 100 * cpuSeconds / wallSeconds;
}

void BM_IdleBareSdlWindow(benchmark::State& state) {
  for (auto _ : state) {
    SDL_Init(SDL_INIT_VIDEO);
    const ui::Rect bounds = ui::Screen::main().bounds();
    const double scale = ui::Screen::main().scale();
    SDL_Window* window =
        SDL_CreateWindow("Reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(bounds.width() * scale),
                         static_cast<int>(bounds.height() * scale), SDL_WINDOW_SHOWN);
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(kIdleSeconds);
    while (std::chrono::steady_clock::now() < end) {
      SDL_Event event;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      SDL_WaitEventTimeout(&event, static_cast<int>(left.count()) + 1);
    }
    reportCpu(state, processCpuSeconds() - cpuStart,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
}

void BM_IdleDesktopWithHiddenAnimation(benchmark::State& state) {
  auto desktop = startDesktop(state);
  if (!desktop)
    return;
  LoadingScreen screen;
  screen.loadingView->setHidden(true);
  // Settle: the first frames and the tick that finds the animation hidden.
  dispatch::Queue::main().asyncAfter(dispatch::seconds(0.5),
                                     [] { dispatch::RunLoop::main().stop(); });
  dispatch::RunLoop::main().run();
  for (auto _ : state) {
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    dispatch::Queue::main().asyncAfter(dispatch::seconds(kIdleSeconds),
                                       [] { dispatch::RunLoop::main().stop(); });
    dispatch::RunLoop::main().run();
    reportCpu(state, processCpuSeconds() - cpuStart,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

enum class Step { draw, present };

// One frame a display refresh, so each draw renders a new animation frame.
void frames(benchmark::State& state, bool animationShown, Step measured) {
  auto desktop = startDesktop(state);
  if (!desktop)
    return;
  LoadingScreen screen;
  screen.loadingView->setHidden(!animationShown);
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    if (measured == Step::draw)
      state.ResumeTiming();
    if (!desktop->window()->draw(*screen.window).ok()) {
      state.SkipWithError("draw failed");
      break;
    }
    if (measured == Step::present)
      state.ResumeTiming();
    else
      state.PauseTiming();
    desktop->window()->present();
    if (measured == Step::draw)
      state.ResumeTiming();
  }
  state.counters["scale"] = desktop->window()->pixelsPerPoint();
}

void BM_DrawFrameAnimationHidden(benchmark::State& state) {
  frames(state, false, Step::draw);
}

void BM_DrawFrameAnimationShowing(benchmark::State& state) {
  frames(state, true, Step::draw);
}

void BM_PresentFrame(benchmark::State& state) {
  frames(state, true, Step::present);
}

BENCHMARK(BM_IdleBareSdlWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleDesktopWithHiddenAnimation)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DrawFrameAnimationHidden)->Iterations(180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFrameAnimationShowing)->Iterations(180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentFrame)->Iterations(180)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Frames are measured at two pixels a point unless told otherwise.
  setenv("RECLIP_SCALE", "2", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
