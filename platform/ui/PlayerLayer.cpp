#include "platform/ui/PlayerLayer.h"

namespace ui {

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
  return player_->currentFrame();
}

}  // namespace ui
