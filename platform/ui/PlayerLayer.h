#pragma once

#include <memory>

#include "platform/media/Player.h"
#include "platform/ui/Layer.h"

namespace ui {

// A layer showing a player's current frame, placed by its video gravity. The
// player draws its frames at the layer's pixel size (its frame at the main
// screen's scale), so they are shown without scaling. The layer asks its
// window for a redraw whenever the player has a new frame.
class PlayerLayer : public Layer {
 public:
  static std::shared_ptr<PlayerLayer> make(std::shared_ptr<media::Player> player);

  const std::shared_ptr<media::Player>& player() const { return player_; }
  ContentGravity videoGravity() const { return contentsGravity(); }
  void setVideoGravity(ContentGravity gravity) { setContentsGravity(gravity); }

  std::shared_ptr<const media::Image> contents() const override;

 private:
  explicit PlayerLayer(std::shared_ptr<media::Player> player);

  std::shared_ptr<media::Player> player_;
};

}  // namespace ui
