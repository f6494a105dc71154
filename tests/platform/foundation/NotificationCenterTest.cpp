/*
 * Tests a notification center that calls handlers registered per name while holding each observer
 * weakly. Handlers run in registration order on the posting thread, are skipped once their
 * observer is freed, and may register or post from inside a handler. Observer records each
 * delivery as name:n together with the thread it ran on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/NotificationCenter.h"

namespace foundation {
namespace {

// Reads userInfo "n" with at() and dereferences text(), so every post that reaches it must carry
// "n" as text.
struct Observer {
  std::vector<std::string> received;
  std::thread::id thread;
  void onPost(const Notification& notification) {
    received.push_back(notification.name + ":" + *notification.userInfo.at("n").text());
    thread = std::this_thread::get_id();
  }
};

TEST(NotificationCenterTest, DeliversByNameInOrderWhileTheObserverLives) {
  NotificationCenter center;
  std::vector<std::string> order;
  auto first = std::make_shared<Observer>();
  // Any shared object can be the observer; this int only sets how long the lambda handlers stay
  // registered.
  auto second = std::make_shared<int>(0);
  center.addObserver(first, "Done", &Observer::onPost);
  center.addObserver(second, "Done", [&order](const Notification&) { order.push_back("second"); });
  // Registered under another name, so posting Done must not run it.
  center.addObserver(second, "Other", [&order](const Notification&) { order.push_back("other"); });

  center.post("Done", {{"n", "1"}});
  EXPECT_EQ(first->received, std::vector<std::string>{"Done:1"});
  EXPECT_EQ(order, std::vector<std::string>{"second"});

  // Freed observers get nothing, whether freed before the post or during it.
  std::weak_ptr<Observer> watch = first;
  // Dropping the only strong reference frees first, as watch.expired() confirms, so the center
  // holds no owning reference.
  first.reset();
  // The temporary shared_ptr dies at the end of this statement, so this handler must never run.
  center.addObserver(std::make_shared<int>(1), "Done", [](const Notification&) { FAIL(); });
  auto doomed = std::make_shared<int>(2);
  // This handler runs before doomed's own and frees it, so the center must check each observer is
  // alive right before calling it, not once at the start of the post.
  center.addObserver(second, "Done", [&doomed](const Notification&) { doomed.reset(); });
  center.addObserver(doomed, "Done", [](const Notification&) { FAIL() << "freed mid-post"; });
  center.post("Done", {{"n", "2"}});
  EXPECT_TRUE(watch.expired());
  // Only second's handler ran in this post, so order grows by exactly one "second".
  EXPECT_EQ(order, (std::vector<std::string>{"second", "second"}));
}

TEST(NotificationCenterTest, RunsOnThePostingThread) {
  auto observer = std::make_shared<Observer>();
  NotificationCenter::defaultCenter().addObserver(observer, "Failed", &Observer::onPost);
  std::thread::id poster;
  std::thread thread([&poster] {
    poster = std::this_thread::get_id();
    NotificationCenter::defaultCenter().post("Failed", {{"n", "x"}});
  });
  thread.join();
  EXPECT_EQ(observer->received, std::vector<std::string>{"Failed:x"});
  EXPECT_EQ(observer->thread, poster);
}

// Posting B inside A's handler runs B's handlers at once, the one added a moment earlier included,
// giving A, B, late B.
TEST(NotificationCenterTest, ObserversMayPostAndRegisterFromAHandler) {
  NotificationCenter center;
  auto owner = std::make_shared<int>(0);
  std::vector<std::string> seen;
  center.addObserver(owner, "A", [&](const Notification&) {
    seen.push_back("A");
    center.addObserver(owner, "B", [&](const Notification&) { seen.push_back("late B"); });
    center.post("B");
  });
  center.addObserver(owner, "B", [&](const Notification&) { seen.push_back("B"); });
  center.post("A");
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "late B"}));
}

// Four threads each register 200 short-lived observers and post Tick 200 times; 800 deliveries
// means no post was lost while the list changed from other threads.
TEST(NotificationCenterTest, PostsAndRegistrationsFromManyThreads) {
  NotificationCenter center;
  std::atomic<int> delivered{0};
  auto owner = std::make_shared<int>(0);
  center.addObserver(owner, "Tick", [&delivered](const Notification&) { ++delivered; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&center] {
      for (int i = 0; i < 200; ++i) {
        auto transient = std::make_shared<int>(i);
        center.addObserver(transient, "Tock", [](const Notification&) {});
        center.post("Tick");
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(delivered, 800);
}

}  // namespace
}  // namespace foundation
