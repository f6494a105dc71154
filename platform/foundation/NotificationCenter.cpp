/*
 * Keeps weakly held observers with their names and handlers under one mutex. Each registration and
 * each post first drops the registrations whose observers have expired, and a post copies the
 * matching ones out so it can call them after unlocking.
 */
#include "platform/foundation/NotificationCenter.h"

#include <cassert>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  // A function-local static, built once on first call even when threads race to it.
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(const std::shared_ptr<const void>& observer, std::string name,
                                     Handler handler) {
  assert(observer && "NotificationCenter::addObserver needs a live observer");
  assert(handler && "NotificationCenter::addObserver needs a handler");
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_,
                [](const Registration& registration) { return registration.observer.expired(); });
  // Duplicates are kept: registering one observer twice for a name makes each post call it twice.
  registrations_.push_back({observer, std::move(name), std::move(handler)});
}

void NotificationCenter::post(std::string name, Value::Table userInfo) {
  std::vector<Registration> matching;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_,
                  [](const Registration& registration) { return registration.observer.expired(); });
    for (const Registration& registration : registrations_) {
      if (registration.name == name)
        matching.push_back(registration);
    }
  }
  // Handlers run unlocked so they may post or register in turn; an observer
  // freed by an earlier handler of this post is skipped.
  const Notification notification{std::move(name), std::move(userInfo)};
  for (const Registration& registration : matching) {
    if (const auto alive = registration.observer.lock())
      registration.handler(notification);
  }
}

}  // namespace foundation
