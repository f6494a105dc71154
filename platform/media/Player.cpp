#include "platform/media/Player.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"

namespace media {

namespace {

std::atomic<std::int64_t> nextItemIdentifier{1};

bool isHeadless() {
  const char* headless = std::getenv("RECLIP_HEADLESS");
  return headless != nullptr && std::string(headless) == "1";
}

struct AlignedFree {
  void operator()(std::uint8_t* pointer) const { std::free(pointer); }
};

}  // namespace

// One libmpv instance and its software render context. libmpv calls back on
// its own threads; those calls only queue work for the main thread, where
// every mpv call of this class is made.
class PlayerEngine {
 public:
  static std::shared_ptr<PlayerEngine> open(const std::filesystem::path& file);
  ~PlayerEngine();
  PlayerEngine(const PlayerEngine&) = delete;
  PlayerEngine& operator=(const PlayerEngine&) = delete;

  void setPaused(bool paused);
  void setVolume(double percent);
  void seek(double seconds);
  double timePosition() const;
  std::shared_ptr<const Image> frame() const { return frame_; }

  std::function<void()> onFrame;
  std::function<void()> onEnd;

 private:
  PlayerEngine() = default;
  static void wakeup(void* engine);
  static void renderUpdate(void* engine);
  void drainEvents();
  void rotateUpright();
  void renderFrame();

  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::weak_ptr<PlayerEngine> self_;  // written once, before any callback
  std::atomic<bool> eventsQueued_{false};
  std::atomic<bool> frameQueued_{false};
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<std::uint8_t, AlignedFree> buffer_;
  std::size_t bufferStride_ = 0;
  std::shared_ptr<const Image> frame_;
};

std::shared_ptr<PlayerEngine> PlayerEngine::open(const std::filesystem::path& file) {
  std::shared_ptr<PlayerEngine> engine(new PlayerEngine());
  engine->self_ = engine;
  engine->mpv_ = mpv_create();
  if (engine->mpv_ == nullptr)
    return nullptr;
  mpv_handle* mpv = engine->mpv_;
  mpv_set_option_string(mpv, "vo", "libmpv");
  mpv_set_option_string(mpv, "hwdec", "no");
  mpv_set_option_string(mpv, "keep-open", "yes");
  // The end only reports; whether to pause is the player's end action.
  mpv_set_option_string(mpv, "keep-open-pause", "no");
  mpv_set_option_string(mpv, "pause", "yes");
  if (isHeadless())
    mpv_set_option_string(mpv, "ao", "null");
  // A downloaded file is played as a local media file only: no playlists,
  // no network streams it might name, no scripts or side files.
  mpv_set_option_string(mpv, "demuxer", "lavf");
  mpv_set_option_string(mpv, "demuxer-lavf-o", "protocol_whitelist=file");
  mpv_set_option_string(mpv, "ytdl", "no");
  mpv_set_option_string(mpv, "load-scripts", "no");
  mpv_set_option_string(mpv, "sub-auto", "no");
  // libmpv's software renderer aborts on a rotated track; a filter turns the
  // frames upright instead (see rotateUpright).
  mpv_set_option_string(mpv, "video-rotate", "no");
  if (mpv_initialize(mpv) < 0)
    return nullptr;

  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&engine->render_, mpv, params) < 0)
    return nullptr;
  mpv_observe_property(mpv, 0, "eof-reached", MPV_FORMAT_FLAG);
  mpv_set_wakeup_callback(mpv, &PlayerEngine::wakeup, engine.get());
  mpv_render_context_set_update_callback(engine->render_, &PlayerEngine::renderUpdate,
                                         engine.get());

  const std::string path = file.string();
  const char* command[] = {"loadfile", path.c_str(), nullptr};
  if (mpv_command(mpv, command) < 0)
    return nullptr;
  return engine;
}

PlayerEngine::~PlayerEngine() {
  // Both unsetters wait for a callback that is running, so none runs after.
  if (render_ != nullptr) {
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
  }
  if (mpv_ != nullptr) {
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
  }
}

void PlayerEngine::wakeup(void* context) {
  auto* engine = static_cast<PlayerEngine*>(context);
  if (engine->eventsQueued_.exchange(true))
    return;
  dispatch::Queue::main().async([weak = engine->self_] {
    if (auto strong = weak.lock())
      strong->drainEvents();
  });
}

void PlayerEngine::renderUpdate(void* context) {
  auto* engine = static_cast<PlayerEngine*>(context);
  if (engine->frameQueued_.exchange(true))
    return;
  dispatch::Queue::main().async([weak = engine->self_] {
    if (auto strong = weak.lock())
      strong->renderFrame();
  });
}

void PlayerEngine::drainEvents() {
  eventsQueued_ = false;
  for (;;) {
    mpv_event* event = mpv_wait_event(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE)
      break;
    if (event->event_id == MPV_EVENT_FILE_LOADED)
      rotateUpright();
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      auto* property = static_cast<mpv_event_property*>(event->data);
      if (std::strcmp(property->name, "eof-reached") == 0 && property->format == MPV_FORMAT_FLAG &&
          *static_cast<int*>(property->data) != 0 && onEnd)
        onEnd();
    }
  }
}

// Phones record landscape frames with a display matrix that stands them up.
void PlayerEngine::rotateUpright() {
  std::int64_t clockwise = 0;
  mpv_get_property(mpv_, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &clockwise);
  const char* filter = clockwise == 90    ? "lavfi-transpose=clock"
                       : clockwise == 180 ? "lavfi-hflip,lavfi-vflip"
                       : clockwise == 270 ? "lavfi-transpose=cclock"
                                          : nullptr;
  if (filter != nullptr)
    mpv_set_property_string(mpv_, "vf", filter);
}

void PlayerEngine::renderFrame() {
  frameQueued_ = false;
  if ((mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) == 0)
    return;
  std::int64_t width = 0;
  std::int64_t height = 0;
  mpv_get_property(mpv_, "dwidth", MPV_FORMAT_INT64, &width);
  mpv_get_property(mpv_, "dheight", MPV_FORMAT_INT64, &height);
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return;
  if (width != width_ || height != height_) {
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // libmpv's software renderer wants 64-byte rows on a 64-byte boundary.
    bufferStride_ = (static_cast<std::size_t>(width_) * 4 + 63) / 64 * 64;
    buffer_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, bufferStride_ * height_)));
    if (!buffer_) {
      width_ = height_ = 0;  // so the next frame tries again instead of rendering into null
      return;
    }
  }
  int size[2] = {width_, height_};
  int block = 0;
  std::size_t stride = bufferStride_;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, buffer_.get()},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_render(render_, params) < 0)
    return;

  // "rgb0" bytes to opaque native-endian 0xAARRGGBB words.
  auto image = std::make_shared<Image>(width_, height_);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* source = buffer_.get() + y * bufferStride_;
    auto* target = reinterpret_cast<std::uint32_t*>(image->data() + y * image->stride());
    for (int x = 0; x < width_; ++x, source += 4)
      target[x] = 0xFF000000u | (std::uint32_t{source[0]} << 16) | (std::uint32_t{source[1]} << 8) |
                  std::uint32_t{source[2]};
  }
  frame_ = std::move(image);
  if (onFrame)
    onFrame();
}

void PlayerEngine::setPaused(bool paused) {
  int flag = paused ? 1 : 0;
  mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
}

void PlayerEngine::setVolume(double percent) {
  mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void PlayerEngine::seek(double seconds) {
  const std::string target = std::to_string(seconds);
  const char* command[] = {"seek", target.c_str(), "absolute+exact", nullptr};
  mpv_command(mpv_, command);
}

double PlayerEngine::timePosition() const {
  double seconds = 0;
  if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
    return 0;
  return seconds;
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

void Player::didReachEnd() {
  if (actionAtItemEnd_ == ActionAtItemEnd::pause)
    pause();
  foundation::NotificationCenter::defaultCenter().post(
      PlayerItem::kDidPlayToEndTimeNotification,
      {{PlayerItem::kItemKey, foundation::Value(item_->identifier())}});
}

}  // namespace media
