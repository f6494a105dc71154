#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/URL.h"
#include "platform/media/Image.h"
#include "platform/media/MediaTime.h"

namespace media {

class PlayerEngine;

// What a player does when its item plays to the end.
enum class ActionAtItemEnd { pause, none };

// How a video is placed in a frame size of other proportions: stretched to
// it, whole inside it (uncovered pixels transparent), or covering it with
// the overflow cut off evenly on both sides.
enum class FrameFit { stretch, aspectFit, aspectFill };

// The one file a player plays. Its end is posted on the default notification
// centre as `kDidPlayToEndTimeNotification` with {"item": identifier()} as
// user info, so an observer can tell its own item from others. The post comes
// as the last frame is shown, so a seek back to the start made then shows
// its first frame about when the last one's time is up.
class PlayerItem {
 public:
  static constexpr const char* kDidPlayToEndTimeNotification =
      "AVPlayerItemDidPlayToEndTimeNotification";
  static constexpr const char* kItemKey = "item";

  std::int64_t identifier() const { return identifier_; }
  // Moves playback of this item to `time`; a paused player stays paused.
  void seek(MediaTime time);

 private:
  friend class Player;
  PlayerItem(std::int64_t identifier, std::weak_ptr<PlayerEngine> engine)
      : identifier_(identifier), engine_(std::move(engine)) {}

  std::int64_t identifier_;
  std::weak_ptr<PlayerEngine> engine_;
};

// Plays a video file with libmpv into memory: no window of its own, frames
// are taken with `currentFrame()` by a layer that shows them. A file that
// cannot be opened (missing, not a video, a web address) shows nothing, as
// does any file when libmpv, loaded by the first player given one, is missing.
// Main thread only, and it never waits on libmpv: frames are drawn and
// libmpv's events read on a thread of the player's own, and their results
// reach the main thread through the main queue.
class Player {
 public:
  // A player without an item: plays nothing.
  Player();
  explicit Player(const foundation::URL& url);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  std::shared_ptr<PlayerItem> currentItem() const { return item_; }

  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  // 0 is silent, 1 the file's own level.
  float volume() const { return volume_; }
  void setVolume(float volume);
  ActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
  void setActionAtItemEnd(ActionAtItemEnd action) { actionAtItemEnd_ = action; }

  // Seconds into the item, as last reported by libmpv; 0 without one.
  double currentTime() const;
  // The frame on screen now, in the frame size asked for or else the video's
  // own; none before the first frame or without a playable item. The player
  // reuses a frame's pixels once nobody holds it.
  std::shared_ptr<const Image> currentFrame();
  // Draws the frames at `width` x `height` pixels, placed by `fit`, from the
  // next one on (the frame shown now is drawn again at that size); 0 x 0
  // draws them at the video's own size.
  void setFrameSize(int width, int height, FrameFit fit);
  // Called on the main thread whenever a new frame is ready to be taken.
  void setFrameReadyHandler(std::function<void()> handler);

 private:
  void didReachEnd();

  std::shared_ptr<PlayerEngine> engine_;
  std::shared_ptr<PlayerItem> item_;
  bool playing_ = false;
  float volume_ = 1.0f;
  ActionAtItemEnd actionAtItemEnd_ = ActionAtItemEnd::pause;
};

}  // namespace media
