#include "platform/desktop/Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/SdlClipboard.h"
#include "platform/desktop/SdlEventSource.h"
#include "platform/desktop/X11Connection.h"
#include "platform/dispatch/ConditionEventSource.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace desktop {
namespace {

// How early a frame may be drawn for its time on the grid.
constexpr dispatch::Duration kFrameSlack = dispatch::seconds(0.25 / Desktop::kFramesPerSecond);

}  // namespace

DisplayMode Desktop::modeFromEnvironment() {
  const char* headless = std::getenv("RECLIP_HEADLESS");
  return headless && std::strcmp(headless, "1") == 0 ? DisplayMode::headless : DisplayMode::window;
}

foundation::Result<std::unique_ptr<Desktop>> Desktop::start(DisplayMode mode) {
  const ui::Screen& screen = ui::Screen::main();
  if (mode == DisplayMode::headless)
    return std::unique_ptr<Desktop>(new Desktop(nullptr, nullptr, screen.scale()));
  auto video = SdlVideo::start();
  if (!video)
    return video.error();
  auto window = DesktopWindow::open(screen.bounds().size, screen.scale());
  if (!window)
    return window.error();
  std::unique_ptr<Desktop> desktop(
      new Desktop(std::move(*video), std::move(*window), screen.scale()));
  desktop->install();
  return desktop;
}

Desktop::Desktop(std::unique_ptr<SdlVideo> video, std::unique_ptr<DesktopWindow> window,
                 double pixelsPerPoint)
    : video_(std::move(video)), window_(std::move(window)), input_(pixelsPerPoint) {}

void Desktop::install() {
  dispatch::RunLoop& loop = dispatch::RunLoop::main();
  loop.setEventSource(std::make_shared<SdlEventSource>(
      [this](const SDL_Event& event) { input_.handle(event); },
      X11Connection::of(SDL_GetWindowFromID(window_->windowID()))));
  turnObserver_ = loop.addTurnObserver([this] { redrawIfNeeded(); });
  ui::Pasteboard::general().setStore(std::make_shared<SdlClipboard>());
  SDL_StartTextInput();
}

Desktop::~Desktop() {
  if (!window_)
    return;
  dispatch::RunLoop& loop = dispatch::RunLoop::main();
  loop.removeTurnObserver(turnObserver_);
  loop.setEventSource(std::make_shared<dispatch::ConditionEventSource>());
  ui::Pasteboard::general().setStore(nullptr);
  frameTimer_.reset();
}

void Desktop::redrawIfNeeded() {
  auto window = ui::Window::keyWindow();
  if (!window || !window->needsRedraw())
    return;
  const dispatch::TimePoint now = dispatch::Clock::current().now();
  // Frames keep to a grid while they follow each other, so a change that
  // comes a hair before its frame's time (an animation's own 60 a second)
  // is drawn at once, not after another wake-up.
  if (now + kFrameSlack < nextFrame_) {
    wakeAt(nextFrame_);
    return;
  }
  window->willDrawFrame();
  if (foundation::Status drawn = window_->draw(*window); drawn) {
    window_->present();
  } else if (!reportedDrawFailure_) {
    reportedDrawFailure_ = true;
    foundation::Console::log(drawn.error().localizedDescription);
  }
  const dispatch::Duration period = dispatch::seconds(1 / kFramesPerSecond);
  // On the grid, or a new one from now after a pause or a late frame; at
  // most 60 frames a second either way.
  nextFrame_ = std::max(nextFrame_ + period, now + period - kFrameSlack);
  if (window->needsRedraw())
    wakeAt(nextFrame_);
}

void Desktop::wakeAt(dispatch::TimePoint time) {
  if (frameTimer_ && frameTimerDue_ == time)
    return;
  // The timer's only work is to end the wait; the turn's end then draws.
  frameTimer_ = dispatch::RunLoop::main().schedule(time, [] {});
  frameTimerDue_ = time;
}

}  // namespace desktop
