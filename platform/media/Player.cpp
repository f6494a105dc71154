#include "platform/media/Player.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FramePool.h"
#include "platform/media/MpvLibrary.h"

namespace media {

namespace {

std::atomic<std::int64_t> nextItemIdentifier{1};

bool isHeadless() {
  const char* headless = std::getenv("RECLIP_HEADLESS");
  return headless != nullptr && std::string(headless) == "1";
}

// Cairo's ARGB32 words, named by their bytes in memory as libmpv names formats.
const char* const kFrameFormat = std::endian::native == std::endian::little ? "bgra" : "argb";

constexpr int kLargestSide = 16384;

// What the engine observes, by the reply id it observes it with.
enum Observed : std::uint64_t {
  position = 1,
  duration,
  framesPerSecond,
  width,
  height,
  paused,
  end
};

struct FrameSize {
  int width = 0;
  int height = 0;
  FrameFit fit = FrameFit::stretch;

  bool operator==(const FrameSize&) const = default;
  bool drawable() const {
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
  }
};

}  // namespace

// One libmpv instance and its software render context. Apart from requests
// that libmpv queues without waiting (play, pause, volume, seek), every mpv
// call is made on the engine's serial queue, woken by libmpv's callbacks: it
// reads the events, draws the frames and hands both to the main thread.
class PlayerEngine {
 public:
  // None when libmpv cannot be loaded or refuses the file's set-up.
  static std::shared_ptr<PlayerEngine> open(const std::filesystem::path& file);
  ~PlayerEngine() { close(); }
  PlayerEngine(const PlayerEngine&) = delete;
  PlayerEngine& operator=(const PlayerEngine&) = delete;

  // Main thread.
  // Ends libmpv now, once a pass of work that is running is done, though a
  // queued block may still hold the engine.
  void close();
  void setPaused(bool paused);
  void setVolume(double percent);
  void seek(double seconds);
  void setFrameSize(FrameSize size);
  double timePosition() const { return position_; }
  std::shared_ptr<const Image> frame() const { return frame_; }

  std::function<void()> onFrame;
  std::function<void()> onEnd;

 private:
  // What the serial queue has for the main thread, taken all at once.
  struct Handover {
    std::shared_ptr<const Image> frame;
    std::optional<double> position;
    int ends = 0;
    bool queued = false;
  };

  explicit PlayerEngine(const MpvLibrary& libmpv) : libmpv_(libmpv) {}
  static void wakeup(void* engine);
  void schedule();

  // Serial queue.
  void work();
  void readEvents();
  void observed(std::uint64_t what, const mpv_event_property& property);
  void rotateUpright();
  void drawFrame();
  FrameSize targetSize();
  void applyFit(FrameFit fit);
  bool showsLastFrame() const;
  bool frameJustDrawn() const;
  void reachEnd();
  void handOver(const std::function<void(Handover&)>& change);

  // Main thread.
  void takeOver();

  const MpvLibrary& libmpv_;
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::weak_ptr<PlayerEngine> self_;  // written once, before any callback
  std::shared_ptr<dispatch::Queue> queue_;
  std::atomic<bool> workQueued_{false};
  std::mutex workMutex_;  // held by a pass of work, so that close() can wait for it
  bool closed_ = false;
  std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();

  // The serial queue's own.
  double playedTo_ = 0;
  double duration_ = 0;
  double framesPerSecond_ = 0;
  int videoWidth_ = 0;
  int videoHeight_ = 0;
  bool paused_ = true;
  bool framePending_ = false;
  bool endReported_ = false;
  std::optional<std::chrono::steady_clock::time_point> newFrameDrawnAt_;
  std::optional<FrameSize> drawnSize_;
  std::optional<FrameFit> appliedFit_;

  std::mutex mutex_;  // guards the two below, shared by both threads
  FrameSize requestedSize_;
  Handover handover_;

  // The main thread's own.
  std::shared_ptr<const Image> frame_;
  double position_ = 0;
};

std::shared_ptr<PlayerEngine> PlayerEngine::open(const std::filesystem::path& file) {
  const foundation::Result<MpvLibrary>& libmpv = MpvLibrary::shared();
  if (!libmpv)
    return nullptr;
  std::shared_ptr<PlayerEngine> engine(new PlayerEngine(*libmpv));
  engine->self_ = engine;
  engine->queue_ = dispatch::Queue::makeSerial("media.player");
  engine->mpv_ = libmpv->create();
  if (engine->mpv_ == nullptr)
    return nullptr;
  mpv_handle* mpv = engine->mpv_;
  auto option = [&](const char* name, const char* value) {
    libmpv->setOptionString(mpv, name, value);
  };
  option("vo", "libmpv");
  option("hwdec", "no");
  option("keep-open", "yes");
  // The end only reports; whether to pause is the player's end action.
  option("keep-open-pause", "no");
  option("pause", "yes");
  if (isHeadless())
    option("ao", "null");
  // A downloaded file is played as a local media file only: no playlists,
  // no network streams it might name, no scripts or side files.
  option("demuxer", "lavf");
  option("demuxer-lavf-o", "protocol_whitelist=file");
  option("ytdl", "no");
  option("load-scripts", "no");
  option("sub-auto", "no");
  // Nor mpv's own on-screen tools, each a Lua state on a thread of its own.
  option("load-stats-overlay", "no");
  option("load-osd-console", "no");
  option("load-auto-profiles", "no");
  // libmpv's software renderer aborts on a rotated track; a filter turns the
  // frames upright instead (see rotateUpright).
  option("video-rotate", "no");
  // Frames are scaled to the layer on the render thread alone, with the
  // filter the renderer used to scale them; a few decoding threads keep up
  // with phone videos at less cost than one per core.
  option("zimg-scaler", "bilinear");
  option("zimg-threads", "1");
  option("vd-lavc-threads", "4");
  if (libmpv->initialize(mpv) < 0)
    return nullptr;

  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (libmpv->renderContextCreate(&engine->render_, mpv, params) < 0)
    return nullptr;
  libmpv->observeProperty(mpv, Observed::position, "time-pos", MPV_FORMAT_DOUBLE);
  libmpv->observeProperty(mpv, Observed::duration, "duration", MPV_FORMAT_DOUBLE);
  libmpv->observeProperty(mpv, Observed::framesPerSecond, "container-fps", MPV_FORMAT_DOUBLE);
  libmpv->observeProperty(mpv, Observed::width, "dwidth", MPV_FORMAT_INT64);
  libmpv->observeProperty(mpv, Observed::height, "dheight", MPV_FORMAT_INT64);
  libmpv->observeProperty(mpv, Observed::paused, "pause", MPV_FORMAT_FLAG);
  libmpv->observeProperty(mpv, Observed::end, "eof-reached", MPV_FORMAT_FLAG);
  libmpv->setWakeupCallback(mpv, &PlayerEngine::wakeup, engine.get());
  libmpv->renderContextSetUpdateCallback(engine->render_, &PlayerEngine::wakeup, engine.get());

  const std::string path = file.string();
  const char* command[] = {"loadfile", path.c_str(), nullptr};
  if (libmpv->commandAsync(mpv, 0, command) < 0)
    return nullptr;
  return engine;
}

void PlayerEngine::close() {
  {
    std::lock_guard lock(workMutex_);
    if (std::exchange(closed_, true))
      return;
  }
  // Both unsetters wait for a callback that is running, so none runs after.
  if (render_ != nullptr) {
    libmpv_.renderContextSetUpdateCallback(render_, nullptr, nullptr);
    libmpv_.renderContextFree(render_);
  }
  if (mpv_ != nullptr) {
    libmpv_.setWakeupCallback(mpv_, nullptr, nullptr);
    libmpv_.terminateDestroy(mpv_);
  }
}

// libmpv allows no mpv call from its callbacks: they only queue the work.
void PlayerEngine::wakeup(void* context) {
  static_cast<PlayerEngine*>(context)->schedule();
}

void PlayerEngine::schedule() {
  if (workQueued_.exchange(true))
    return;
  queue_->async([weak = self_] {
    if (auto strong = weak.lock())
      strong->work();
  });
}

void PlayerEngine::work() {
  std::lock_guard lock(workMutex_);
  if (closed_)
    return;
  workQueued_ = false;
  readEvents();
  drawFrame();
}

void PlayerEngine::readEvents() {
  for (;;) {
    mpv_event* event = libmpv_.waitEvent(mpv_, 0);
    switch (event->event_id) {
      case MPV_EVENT_NONE:
        return;
      case MPV_EVENT_FILE_LOADED:
        rotateUpright();
        break;
      case MPV_EVENT_SEEK:
        endReported_ = false;
        break;
      case MPV_EVENT_PROPERTY_CHANGE:
        observed(event->reply_userdata, *static_cast<mpv_event_property*>(event->data));
        break;
      default:
        break;
    }
  }
}

void PlayerEngine::observed(std::uint64_t what, const mpv_event_property& property) {
  // A property without a value (no file, no video) reads as 0.
  double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property.data) : 0;
  std::int64_t integer =
      property.format == MPV_FORMAT_INT64 ? *static_cast<std::int64_t*>(property.data) : 0;
  bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<int*>(property.data) != 0;
  switch (what) {
    case Observed::position:
      playedTo_ = number;
      handOver([number](Handover& handover) { handover.position = number; });
      // libmpv may report a frame's time just after the frame was drawn.
      if (showsLastFrame() && frameJustDrawn())
        reachEnd();
      break;
    case Observed::duration:
      duration_ = number;
      break;
    case Observed::framesPerSecond:
      framesPerSecond_ = number;
      break;
    // A side past the largest stays past it, so that it is not drawn.
    case Observed::width:
      videoWidth_ = static_cast<int>(std::clamp<std::int64_t>(integer, 0, kLargestSide + 1));
      break;
    case Observed::height:
      videoHeight_ = static_cast<int>(std::clamp<std::int64_t>(integer, 0, kLargestSide + 1));
      break;
    case Observed::paused:
      paused_ = flag;
      break;
    case Observed::end:
      if (flag)
        reachEnd();
      break;
  }
}

// Phones record landscape frames with a display matrix that stands them up.
void PlayerEngine::rotateUpright() {
  std::int64_t clockwise = 0;
  libmpv_.getProperty(mpv_, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &clockwise);
  const char* filter = clockwise == 90    ? "lavfi-transpose=clock"
                       : clockwise == 180 ? "lavfi-hflip,lavfi-vflip"
                       : clockwise == 270 ? "lavfi-transpose=cclock"
                                          : nullptr;
  if (filter != nullptr)
    libmpv_.setPropertyString(mpv_, "vf", filter);
}

void PlayerEngine::drawFrame() {
  if ((libmpv_.renderContextUpdate(render_) & MPV_RENDER_UPDATE_FRAME) != 0)
    framePending_ = true;
  const FrameSize size = targetSize();
  const bool resized = drawnSize_ && *drawnSize_ != size;
  if ((!framePending_ && !resized) || !size.drawable())
    return;
  if (appliedFit_ != size.fit)
    applyFit(size.fit);
  std::shared_ptr<Image> image = pool_->take(size.width, size.height);
  if (!image)
    return;
  int dimensions[2] = {size.width, size.height};
  int block = 0;
  std::size_t stride = static_cast<std::size_t>(image->stride());
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, dimensions},
      {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(kFrameFormat)},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, image->data()},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (libmpv_.renderContextRender(render_, params) < 0)
    return;
  const bool newFrame = std::exchange(framePending_, false);
  drawnSize_ = size;
  handOver([&](Handover& handover) { handover.frame = std::move(image); });
  if (newFrame) {
    newFrameDrawnAt_ = std::chrono::steady_clock::now();
    if (showsLastFrame())
      reachEnd();
  }
}

FrameSize PlayerEngine::targetSize() {
  {
    std::lock_guard lock(mutex_);
    if (requestedSize_.width > 0 && requestedSize_.height > 0)
      return requestedSize_;
  }
  return {videoWidth_, videoHeight_, FrameFit::stretch};
}

void PlayerEngine::applyFit(FrameFit fit) {
  int keepAspect = fit == FrameFit::stretch ? 0 : 1;
  double panScan = fit == FrameFit::aspectFill ? 1.0 : 0.0;
  libmpv_.setProperty(mpv_, "keepaspect", MPV_FORMAT_FLAG, &keepAspect);
  libmpv_.setProperty(mpv_, "panscan", MPV_FORMAT_DOUBLE, &panScan);
  appliedFit_ = fit;
}

// The end is told at the last frame instead of once its time is up (libmpv's
// own end comes a frame or two later still), so that a seek to the start
// then, as a loop makes, shows no hold.
bool PlayerEngine::showsLastFrame() const {
  return !paused_ && framesPerSecond_ > 0 && duration_ > 0 &&
         playedTo_ + 1.5 / framesPerSecond_ >= duration_;
}

// Within half a frame's time, so that it is the frame of the time just
// reported and not the one before.
bool PlayerEngine::frameJustDrawn() const {
  return newFrameDrawnAt_ && framesPerSecond_ > 0 &&
         std::chrono::steady_clock::now() - *newFrameDrawnAt_ <
             std::chrono::duration<double>(0.5 / framesPerSecond_);
}

void PlayerEngine::reachEnd() {
  if (std::exchange(endReported_, true))
    return;
  handOver([](Handover& handover) { ++handover.ends; });
}

void PlayerEngine::handOver(const std::function<void(Handover&)>& change) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    change(handover_);
    post = !std::exchange(handover_.queued, true);
  }
  if (post) {
    dispatch::Queue::main().async([weak = self_] {
      if (auto strong = weak.lock())
        strong->takeOver();
    });
  }
}

void PlayerEngine::takeOver() {
  Handover taken;
  {
    std::lock_guard lock(mutex_);
    taken = std::exchange(handover_, {});
  }
  if (taken.position)
    position_ = *taken.position;
  // Copies: a handler may end the player, and with it these members.
  if (taken.frame) {
    frame_ = std::move(taken.frame);
    if (auto handler = onFrame)
      handler();
  }
  for (int i = 0; i < taken.ends; ++i) {
    if (auto handler = onEnd)
      handler();
  }
}

void PlayerEngine::setPaused(bool paused) {
  int flag = paused ? 1 : 0;
  libmpv_.setPropertyAsync(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void PlayerEngine::setVolume(double percent) {
  libmpv_.setPropertyAsync(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void PlayerEngine::seek(double seconds) {
  if (closed_)  // the item outlived its player
    return;
  const std::string target = std::to_string(seconds);
  const char* command[] = {"seek", target.c_str(), "absolute+exact", nullptr};
  libmpv_.commandAsync(mpv_, 0, command);
}

void PlayerEngine::setFrameSize(FrameSize size) {
  {
    std::lock_guard lock(mutex_);
    if (size == requestedSize_)
      return;
    requestedSize_ = size;
  }
  schedule();
}

void PlayerItem::seek(MediaTime time) {
  if (auto engine = engine_.lock())
    engine->seek(time.seconds());
}

Player::Player() = default;

Player::Player(const foundation::URL& url) {
  // Only local files are played; any other address leaves an item that shows nothing.
  if (url.isFileURL())
    engine_ = PlayerEngine::open(url.filePath());
  item_ = std::shared_ptr<PlayerItem>(new PlayerItem(nextItemIdentifier++, engine_));
  if (engine_)
    engine_->onEnd = [this] { didReachEnd(); };
}

Player::~Player() {
  if (engine_) {
    engine_->onEnd = nullptr;
    engine_->onFrame = nullptr;
    engine_->close();
  }
}

void Player::play() {
  playing_ = true;
  if (engine_)
    engine_->setPaused(false);
}

void Player::pause() {
  playing_ = false;
  if (engine_)
    engine_->setPaused(true);
}

void Player::setVolume(float volume) {
  volume_ = volume;
  if (engine_)
    engine_->setVolume(static_cast<double>(volume) * 100.0);
}

double Player::currentTime() const {
  return engine_ ? engine_->timePosition() : 0;
}

std::shared_ptr<const Image> Player::currentFrame() {
  return engine_ ? engine_->frame() : nullptr;
}

void Player::setFrameReadyHandler(std::function<void()> handler) {
  if (engine_)
    engine_->onFrame = std::move(handler);
}

void Player::setFrameSize(int width, int height, FrameFit fit) {
  if (engine_)
    engine_->setFrameSize({width, height, fit});
}

void Player::didReachEnd() {
  if (actionAtItemEnd_ == ActionAtItemEnd::pause)
    pause();
  foundation::NotificationCenter::defaultCenter().post(
      PlayerItem::kDidPlayToEndTimeNotification,
      {{PlayerItem::kItemKey, foundation::Value(item_->identifier())}});
}

}  // namespace media
