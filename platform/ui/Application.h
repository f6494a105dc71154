#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/ApplicationDelegate.h"

namespace ui {

enum class ApplicationState { active, background };

// The running app: its delegate, whether it is in the foreground, its end,
// and the door to outside addresses and the desktop's apps. Main thread only.
class Application {
 public:
  static constexpr const char* didEnterBackgroundNotification =
      "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* willEnterForegroundNotification =
      "UIApplicationWillEnterForegroundNotification";

  static Application& shared();

  // The application holds its delegate for the whole run.
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);

  ApplicationState applicationState() const { return state_; }
  // The window lost or regained focus. Each posts its notification on the
  // default centre once per change; repeating a state posts nothing.
  void enterBackground();
  void enterForeground();

  // Ends the main run loop (the window closed, or the app asked to end).
  void terminate();
  bool isTerminating() const { return terminating_; }

  // Whether `open` can hand `url` on: an http, https or mailto address while
  // the desktop's opener program is installed.
  bool canOpenURL(const foundation::URL& url) const;
  // Hands `url` to the opener as one argument (no shell). `completion` runs
  // on the main queue with whether the opener took it (exit status 0).
  void open(const foundation::URL& url, std::function<void(bool success)> completion = {});
  // Hands the file at `fileURL` to the opener as its path, one argument (no
  // shell), for the desktop's default app to show. Only a file inside
  // Documents is handed on; `completion` as for `open`.
  void openDocument(const foundation::URL& fileURL,
                    std::function<void(bool success)> completion = {});
  // The setting `opener` ($RECLIP_OPENER), "xdg-open" as shipped.
  static std::string openerProgram();

 private:
  Application() = default;

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::active;
  bool terminating_ = false;
};

}  // namespace ui
