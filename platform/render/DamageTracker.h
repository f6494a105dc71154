#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/render/PixelBuffer.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace render {

// What changed on screen from one frame of a view tree to the next. Each
// frame it notes every view that is drawn: where it draws (clipped by its
// ancestors), its display stamp, its scroll offset and its alpha. A view
// that differs in any of these, appears or goes is damaged where it was and
// where it is; one that changed only a part of its drawing, in that part.
// A visual effect view's backdrop is kept while nothing drawn below it
// changes under it; when it is taken anew, all of it is damaged.
class DamageTracker {
 public:
  // Views this transparent are not drawn, as they take no touches either.
  static constexpr double kInvisibleAlpha = 0.01;
  // Points around a view that its own drawing may reach: text a little
  // taller than its box, antialiased edges.
  static constexpr double kInkMargin = 4;

  struct Damage {
    // Where to draw and show anew, in the target's pixels; apart from each
    // other, and one when a backdrop is to be taken anew.
    std::vector<PixelRect> rects;
    // Visual effect views whose backdrop is to be taken anew.
    std::unordered_set<const ui::View*> staleBackdrops;
    // Views that paint every one of the pixels given, square, not faded
    // and not clipped round, in drawing order: with an opaque background,
    // or a kept backdrop when that is opaque. Nothing drawn before them
    // shows there.
    struct Cover {
      const ui::View* view;
      PixelRect area;
      bool byBackdrop;  // covers only if its kept backdrop is opaque
    };
    std::vector<Cover> covers;
  };

  // Compares `root` as it looks now with the last frame noted, for a target
  // of `width` x `height` pixels; all of it is damaged when `whole`.
  // `hasBackdrop` tells whether an effect view's backdrop is kept from an
  // earlier frame.
  Damage update(const ui::View& root, double pixelsPerPoint, int width, int height, bool whole,
                const std::function<bool(const ui::View&)>& hasBackdrop);
  // Whether the last frame noted drew `view`.
  bool wasDrawn(const ui::View* view) const { return last_.find(view, kNoHint) != nullptr; }

 private:
  struct Item {
    std::uint64_t stamp = 0;
    ui::Rect rect;     // target space, points, within the ancestors' clips
    ui::Point origin;  // where the view's top left lies in target space
    ui::Point boundsOrigin;
    double alpha = 1;  // with the ancestors'
    std::size_t order = 0;
    bool backdrop = false;
    ui::Rect backdropArea;  // the whole effect view: the blur reads all of it
    ui::Rect shownArea;     // the part of the view its ancestors let show
    bool square = false;    // not faded nor clipped round, here or above
    bool opaqueBackground = false;
  };
  using Items = std::vector<std::pair<const ui::View*, Item>>;
  static constexpr std::size_t kNoHint = static_cast<std::size_t>(-1);

  // One frame's items in drawing order: kept in vectors, as a map's nodes
  // would cost an allocation for every view of every frame.
  struct Frame {
    Items items;
    // Where each view's item is, sorted by view: made when first needed, as
    // a tree that kept its order finds each view at the place hinted.
    mutable std::vector<std::pair<const ui::View*, std::size_t>> places;

    const Item* find(const ui::View* view, std::size_t hint) const;
    Item* find(const ui::View* view, std::size_t hint) {
      return const_cast<Item*>(std::as_const(*this).find(view, hint));
    }
  };

  // A part of the target that changed, and where in the drawing order the
  // view that changed it stands now and stood last frame.
  struct Change {
    PixelRect rect;
    std::size_t order;
    std::size_t lastOrder;
  };
  // The target's pixels a rectangle in points touches.
  struct ToPixels {
    double scale;
    int width;
    int height;

    PixelRect operator()(ui::Rect rect) const;
  };

  static void collect(const ui::View& view, ui::Point offset, ui::Rect clip, double alpha,
                      bool roundClip, Items& items);
  // What changed from `last` to `now`, each view compared with itself.
  static std::vector<Change> compare(const Frame& last, const Frame& now, const ToPixels& pixels);
  // When only parts of views drawn in the last frame noted changed since, as
  // `window` tells, their changes: the other views stand as they did. The
  // views' stamps are noted then.
  std::optional<std::vector<Change>> partChanges(const ui::Window& window, const ToPixels& pixels);
  void noteChanges(const ui::Window* window);

  Frame last_;
  // What the window's changes were when the last frame was noted.
  std::uint64_t notedWholeChange_ = 0;
  std::size_t notedPartChanges_ = 0;
  bool notedAnimating_ = true;
};

}  // namespace render
