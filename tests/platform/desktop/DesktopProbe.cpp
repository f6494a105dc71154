// A small app for the real-window test: a text field and a button in a
// desktop window. The button prints the field's text and the pasteboard's.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/desktop/Desktop.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Button.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

class ProbeScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    view()->setBackgroundColor(ui::Color::white());
    field_ = std::make_shared<ui::TextField>(ui::Rect{20, 100, 350, 44});
    field_->setPlaceholder("Paste Your Link");
    field_->layer().setBorderWidth(1);
    field_->layer().setBorderColor(ui::Color::gray());
    view()->addSubview(field_);

    auto button = std::make_shared<ui::Button>(ui::Rect{20, 200, 350, 60});
    button->setTitle("Tap", ui::ControlState::normal);
    button->setBackgroundColor(ui::Color::fromRGB(230, 40, 90));
    button->layer().setCornerRadius(12);
    button->addTarget(std::static_pointer_cast<ProbeScreen>(shared_from_this()),
                      &ProbeScreen::tapButtonClicked, ui::ControlEvent::touchUpInside);
    view()->addSubview(button);
  }

  void tapButtonClicked() {
    foundation::Console::log("tapped field=" + field_->text() +
                             " pasteboard=" + ui::Pasteboard::general().string().value_or(""));
  }

 private:
  std::shared_ptr<ui::TextField> field_;
};

class ProbeDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunching(ui::Application&, const ui::LaunchOptions&) override {
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->setRootViewController(std::make_shared<ProbeScreen>());
    window_->makeKeyAndVisible();
    // Once the first frame is on screen.
    dispatch::Queue::main().asyncAfter(dispatch::seconds(0.2), [] {
      foundation::Console::log("ready");
      // Work posted from another thread while the window sleeps with no
      // timer due must end the sleep by itself.
      dispatch::Queue::global().async([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dispatch::Queue::main().async([] { foundation::Console::log("woken"); });
      });
    });
    return true;
  }

 private:
  std::shared_ptr<ui::Window> window_;
};

}  // namespace

int main(int argc, char** argv) {
  auto desktop = desktop::Desktop::start();
  if (!desktop) {
    foundation::Console::log(desktop.error().localizedDescription);
    return 1;
  }
  const int status =
      ui::ApplicationMain(argc, argv, [] { return std::make_shared<ProbeDelegate>(); });
  foundation::Console::log("ended");
  return status;
}
