#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace foundation {

struct Notification {
  std::string name;
  Value::Table userInfo;
};

// Delivers posted notifications to the observers registered for their name.
// Observers are held weakly: a registration ends when its observer is freed.
// A post runs the observers synchronously on the posting thread; posting and
// registering are safe from any thread.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Calls `handler` for each post of `name` while `observer` lives.
  void addObserver(const std::shared_ptr<const void>& observer, std::string name, Handler handler);

  // Calls `(observer->*method)(notification)` for each post of `name` while
  // `observer` lives: the registration by selector.
  template <typename T>
  void addObserver(const std::shared_ptr<T>& observer, std::string name,
                   void (T::*method)(const Notification&)) {
    std::weak_ptr<T> weak = observer;
    addObserver(std::static_pointer_cast<const void>(observer), std::move(name),
                [weak, method](const Notification& notification) {
                  if (auto strong = weak.lock())
                    ((*strong).*method)(notification);
                });
  }

  void post(std::string name, Value::Table userInfo = {});

 private:
  struct Registration {
    std::weak_ptr<const void> observer;
    std::string name;
    Handler handler;
  };

  std::mutex mutex_;
  std::vector<Registration> registrations_;
};

}  // namespace foundation
