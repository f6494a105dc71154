/*
 * Counts what one lookup answer led to. The constructor subscribes to the failure notification and
 * the video-data failure notification on the default center, with observer_ as the observer, and
 * completion() hands out a callback that counts each completion by whether it carried a video and
 * keeps the last one given. Both capture this, so they must not run after the object is gone.
 */
#pragma once

#include <atomic>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "retrieval/MediaManager.h"

namespace fuzzsupport {

// What one lookup answer led to: the run's completions and its notices.
class AnswerOutcome {
 public:
  AnswerOutcome() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(observer_, retrieval::failedNotification,
                       [this](const foundation::Notification&) { ++failed; });
    center.addObserver(observer_, retrieval::fetchVideoDataFailedNotification,
                       [this](const foundation::Notification&) { ++infoFailed; });
  }

  retrieval::MediaManager::Completion completion() {
    return [this](std::shared_ptr<store::Video> video) {
      ++(video ? completedWithVideo : completedWithout);
      lastVideo = std::move(video);
    };
  }

  std::atomic<int> failed = 0;
  std::atomic<int> infoFailed = 0;
  std::atomic<int> completedWithVideo = 0;
  std::atomic<int> completedWithout = 0;
  std::shared_ptr<store::Video> lastVideo;

 private:
  std::shared_ptr<int> observer_ = std::make_shared<int>();
};

}  // namespace fuzzsupport
