// The reference side of the window benchmarks: a bare SDL window of the
// same size, presenting through the same window surface path as the app.
// Usage: bare_window startup | redraw <seconds> | renderer <seconds> | idle <seconds>
//   startup: opens, fills and shows one frame, prints "frame", exits;
//   redraw: refills and shows the whole window at 60 fps;
//   renderer: the same through SDL's default renderer (OpenGL, in software
//     on machines without a GPU), the common way to draw an SDL window;
//   idle: waits for events.
// The window is RECLIP_SCALE (default 2) times 390 x 844.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/Measure.h"

namespace {

constexpr double kWarmUpSeconds = 1;

SDL_Window* openWindow() {
  const char* scaleText = std::getenv("RECLIP_SCALE");
  const double scale = scaleText ? std::atof(scaleText) : 2;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return nullptr;
  return SDL_CreateWindow("Reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          static_cast<int>(390 * scale), static_cast<int>(844 * scale),
                          SDL_WINDOW_SHOWN);
}

void pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

// A whole new frame: every pixel written, all of it shown.
void showFrame(SDL_Window* window, SDL_Renderer* renderer, int frame) {
  const auto level = static_cast<Uint8>(128 + frame % 128);
  if (renderer != nullptr) {
    SDL_SetRenderDrawColor(renderer, level, level, 255, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, level, level, 255));
  SDL_UpdateWindowSurface(window);
}

void redraw(SDL_Window* window, SDL_Renderer* renderer, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(windowbench::kFrameSeconds));
  auto next = Clock::now();
  const auto measureFrom = next + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(kWarmUpSeconds));
  const auto end = measureFrom + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds));
  windowbench::Stretch stretch;
  bool measuring = false;
  std::vector<double> frameMillis;
  for (int frame = 0; Clock::now() < end; ++frame) {
    if (!measuring && Clock::now() >= measureFrom) {
      measuring = true;
      stretch.start();
    }
    const auto began = Clock::now();
    pumpEvents();
    showFrame(window, renderer, frame);
    if (measuring)
      frameMillis.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    next += period;
    std::this_thread::sleep_until(next);
  }
  stretch.stop(windowbench::frameFigures(frameMillis, "frame"));
}

void idle(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto settle = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(kWarmUpSeconds));
  while (Clock::now() < settle)
    SDL_WaitEventTimeout(nullptr, 50);
  windowbench::Stretch stretch;
  stretch.start();
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    SDL_Event event;
    SDL_WaitEventTimeout(&event, static_cast<int>(left.count()) + 1);
  }
  stretch.stop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5;
  SDL_Window* window = openWindow();
  if (window == nullptr) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  if (mode == "startup") {
    showFrame(window, nullptr, 0);
    std::printf("frame\n");
    std::fflush(stdout);
  } else if (mode == "redraw") {
    showFrame(window, nullptr, 0);
    redraw(window, nullptr, seconds);
  } else if (mode == "renderer") {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
      std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
      return 1;
    }
    showFrame(window, renderer, 0);
    redraw(window, renderer, seconds);
    SDL_DestroyRenderer(renderer);
  } else if (mode == "idle") {
    showFrame(window, nullptr, 0);
    idle(seconds);
  } else {
    std::fprintf(stderr,
                 "usage: bare_window startup | redraw <seconds> | renderer <seconds> | idle "
                 "<seconds>\n");
    return 2;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
