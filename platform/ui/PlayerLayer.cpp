#include "platform/ui/PlayerLayer.h"

#include <cmath>

#include "platform/ui/Screen.h"

namespace ui {
namespace {

media::FrameFit frameFit(ContentGravity gravity) {
  switch (gravity) {
    case ContentGravity::resize:
      return media::FrameFit::stretch;
    case ContentGravity::resizeAspect:
      return media::FrameFit::aspectFit;
    case ContentGravity::resizeAspectFill:
      return media::FrameFit::aspectFill;
  }
  return media::FrameFit::stretch;
}

}  // namespace

PlayerLayer::PlayerLayer(std::shared_ptr<media::Player> player) : player_(std::move(player)) {
  setContentsGravity(ContentGravity::resizeAspect);
}

std::shared_ptr<PlayerLayer> PlayerLayer::make(std::shared_ptr<media::Player> player) {
  std::shared_ptr<PlayerLayer> layer(new PlayerLayer(std::move(player)));
  // Weakly: the layer holds the player, not the other way round.
  std::weak_ptr<PlayerLayer> weak = layer;
  layer->player_->setFrameReadyHandler([weak] {
    if (auto strong = weak.lock())
      strong->setNeedsDisplay();
  });
  return layer;
}

std::shared_ptr<const media::Image> PlayerLayer::contents() const {
  // Asked here, as the layer is drawn, whatever set its frame or gravity: the
  // player then draws its frames at the pixel size they are shown at.
  const double scale = Screen::main().scale();
  player_->setFrameSize(static_cast<int>(std::lround(frame().width() * scale)),
                        static_cast<int>(std::lround(frame().height() * scale)),
                        frameFit(videoGravity()));
  return player_->currentFrame();
}

}  // namespace ui
