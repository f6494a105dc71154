#pragma once

#include <cairo.h>

#include <list>
#include <optional>

#include "platform/render/CairoHandles.h"

namespace render {

// Blurred rounded-rectangle masks for layer shadows, kept by size, corner and
// blur, so a grid of same-sized cells blurs once.
class ShadowCache {
 public:
  struct Key {
    int width = 0;  // pixels
    int height = 0;
    int cornerRadius = 0;
    int blurRadius = 0;  // box radius of each pass, in pixels

    bool operator==(const Key&) const = default;
  };
  // An A8 mask of the shape blurred, `padding` pixels wider on each side.
  struct Mask {
    Key key;
    CairoSurfacePtr surface;
    int padding = 0;
  };

  // The mask for `key`, made on first use; none for an empty shape or when
  // memory runs out.
  const Mask* mask(const Key& key);

 private:
  static std::optional<Mask> makeMask(const Key& key);

  std::list<Mask> recent_;  // most recent first
};

}  // namespace render
