/*
 * Works out which device pixels of a window must be redrawn in a frame and which backdrops must be
 * taken anew. update either takes the views that reported partial changes since the last call,
 * through partChanges, or walks the whole tree with collect into a fresh Frame and diffs it
 * against the kept one with compare. Each Change carries a pixel rect and the view's drawing order
 * in both frames. Stale backdrops are then found until none is added, square covering views are
 * listed, and the changes are merged into a Cairo region. last_ and the noted window state carry
 * from one call to the next.
 */
#include "platform/render/DamageTracker.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/render/CairoHandles.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

namespace render {
namespace {

// Past this many rectangles a frame is drawn and shown as their bounding box:
// each rectangle costs a walk of the tree.
constexpr int kMostRects = 8;
// Marks the side of a change where the view is not drawn in that frame.
constexpr std::size_t kNoOrder = std::numeric_limits<std::size_t>::max();

// Where a layer and its sublayers draw, in the space its frame is given in.
ui::Rect sublayerExtent(const ui::Layer& layer) {
  ui::Rect extent = layer.frame();
  if (layer.masksToBounds())
    return extent;
  for (const auto& sublayer : layer.sublayers()) {
    // Sublayer frames are in their parent layer's space, so each extent is shifted by the parent's
    // origin before it is joined.
    ui::Rect inner = sublayerExtent(*sublayer);
    extent = extent.united(inner.offsetBy(layer.frame().origin.x, layer.frame().origin.y));
  }
  return extent;
}

// Where a view's own drawing reaches, in its local space (origin at its top
// left): its rectangle, its shadow and its sublayers.
ui::Rect ownExtent(const ui::View& view, ui::Rect local, ui::Point boundsOrigin) {
  const ui::Layer& layer = view.layer();
  ui::Rect extent = local;
  if (layer.shadowColor() && !layer.masksToBounds() && layer.shadowOpacity() > 0) {
    // The blurred mask spreads one and a half radii, and a pixel more.
    const double spread = 2 * layer.shadowRadius() + 1;
    extent = extent.united(local.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height)
                               .insetBy(-spread, -spread));
  }
  for (const auto& sublayer : layer.sublayers()) {
    // Sublayers move with the bounds origin, so they are shifted by its negative into the view's
    // local space; a masking layer cuts them to its own rect.
    ui::Rect drawn = sublayerExtent(*sublayer).offsetBy(-boundsOrigin.x, -boundsOrigin.y);
    extent = extent.united(layer.masksToBounds() ? drawn.intersection(local) : drawn);
  }
  return extent.insetBy(-DamageTracker::kInkMargin, -DamageTracker::kInkMargin);
}

// The pixels wholly inside `rect`.
PixelRect innerPixels(ui::Rect rect, double scale) {
  if (rect.isEmpty())
    return {};
  // Min edges round up and max edges round down: 0.3 to 10.7 at scale 2 is 0.6 to 21.4, which
  // gives pixels 1 to 21, 20 wide.
  const int x0 = static_cast<int>(std::ceil(rect.minX() * scale));
  const int y0 = static_cast<int>(std::ceil(rect.minY() * scale));
  const int x1 = static_cast<int>(std::floor(rect.maxX() * scale));
  const int y1 = static_cast<int>(std::floor(rect.maxY() * scale));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool meet(const PixelRect& a, const PixelRect& b) {
  // An empty rect meets nothing, even when it lies inside the other.
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
         b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

void DamageTracker::collect(const ui::View& view, ui::Point offset, ui::Rect clip, double alpha,
                            bool roundClip, Items& items) {
  // Hidden views and their whole subtrees are left out. The alpha test uses the view's own alpha,
  // while the product is what gets recorded.
  if (view.isHidden())
    return;
  alpha *= view.presentationAlpha();
  if (view.presentationAlpha() < kInvisibleAlpha)
    return;
  const ui::Rect frame = view.presentationFrame();
  const ui::Point boundsOrigin = view.presentationBounds().origin;
  const ui::Point origin = offset + frame.origin;
  const ui::Rect local{{0, 0}, frame.size};
  const ui::Rect placed = local.offsetBy(origin.x, origin.y);
  const bool round = view.layer().cornerRadius() > 0;
  // A masking view narrows the clip for itself and everything below it, and a rounded one marks
  // every descendant's clip as rounded.
  if (view.layer().masksToBounds()) {
    clip = clip.intersection(placed);
    if (clip.isEmpty())
      return;
    roundClip = roundClip || round;
  }
  Item item;
  item.stamp = view.displayStamp();
  item.rect = ownExtent(view, local, boundsOrigin).offsetBy(origin.x, origin.y).intersection(clip);
  item.origin = origin;
  item.boundsOrigin = boundsOrigin;
  item.alpha = alpha;
  // Items are appended in pre-order, so the index is the drawing order and a view drawn later has
  // a larger one.
  item.order = items.size();
  item.shownArea = placed.intersection(clip);
  // Only a fully opaque view whose own corners, and every masking clip above it, are square can
  // fully cover its area.
  item.square = alpha >= 1 && !round && !roundClip;
  const std::optional<ui::Color> background = view.backgroundColor();
  item.opaqueBackground = background && background->alpha >= 1;
  if (auto* effectView = dynamic_cast<const ui::VisualEffectView*>(&view);
      effectView != nullptr && effectView->effect()) {
    item.backdrop = true;
    item.backdropArea = placed;
  }
  items.emplace_back(&view, item);
  const ui::Point inner = origin - boundsOrigin;
  for (const auto& subview : view.subviews())
    collect(*subview, inner, clip, alpha, roundClip, items);
}

// Edges round outward and are clamped to the target: 0.3 to 10.7 at scale 2 gives pixels 0 to 22.
PixelRect DamageTracker::ToPixels::operator()(ui::Rect rect) const {
  if (rect.isEmpty())
    return {};
  const int x0 = std::clamp(static_cast<int>(std::floor(rect.minX() * scale)), 0, width);
  const int y0 = std::clamp(static_cast<int>(std::floor(rect.minY() * scale)), 0, height);
  const int x1 = std::clamp(static_cast<int>(std::ceil(rect.maxX() * scale)), 0, width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(rect.maxY() * scale)), 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

const DamageTracker::Item* DamageTracker::Frame::find(const ui::View* view,
                                                      std::size_t hint) const {
  // The hint is the view's index in the other frame, which an unchanged tree always matches.
  // Otherwise a sorted view-to-index table is built, rebuilt whenever the item count differs, and
  // searched from (view, 0).
  if (hint < items.size() && items[hint].first == view)
    return &items[hint].second;
  if (places.size() != items.size()) {
    places.clear();
    places.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      places.emplace_back(items[i].first, i);
    std::sort(places.begin(), places.end());
  }
  auto place = std::lower_bound(places.begin(), places.end(), std::make_pair(view, std::size_t{0}));
  if (place == places.end() || place->first != view)
    return nullptr;
  return &items[place->second].second;
}

std::vector<DamageTracker::Change> DamageTracker::compare(const Frame& last, const Frame& now,
                                                          const ToPixels& pixels) {
  std::vector<Change> changes;
  for (const auto& [view, item] : now.items) {
    const Item* found = last.find(view, item.order);
    // A view new to this frame damages its whole extent.
    if (found == nullptr) {
      changes.push_back({pixels(item.rect), item.order, kNoOrder});
      continue;
    }
    const Item& was = *found;
    const bool moved =
        was.rect != item.rect || was.boundsOrigin != item.boundsOrigin || was.alpha != item.alpha;
    if (!moved && was.stamp == item.stamp)
      continue;
    // When only the content changed, the view's changed rect is moved from bounds space to window
    // space and kept inside its extent. With no such rect, or once the view moved or faded, both
    // its old and new extents are damaged.
    if (!moved) {
      if (auto part = view->changedRectSince(was.stamp)) {
        const ui::Point shift = item.origin - item.boundsOrigin;
        changes.push_back({pixels(part->offsetBy(shift.x, shift.y).intersection(item.rect)),
                           item.order, was.order});
        continue;
      }
    }
    changes.push_back({pixels(item.rect), item.order, was.order});
    changes.push_back({pixels(was.rect), item.order, was.order});
  }
  // Views gone from the new frame damage where they were drawn.
  for (const auto& [view, was] : last.items) {
    if (now.find(view, was.order) == nullptr)
      changes.push_back({pixels(was.rect), kNoOrder, was.order});
  }
  return changes;
}

std::optional<std::vector<DamageTracker::Change>> DamageTracker::partChanges(
    const ui::Window& window, const ToPixels& pixels) {
  const auto& parts = window.partlyChangedViews();
  // The shortcut is refused with no earlier frame, with an animation now or at the last call, with
  // a whole-window change since then, or with a list shorter than noted, which means it was reset.
  // Only entries past the noted count are new.
  if (last_.items.empty() || notedAnimating_ || window.isAnimating() ||
      window.wholeChangeStamp() != notedWholeChange_ || parts.size() < notedPartChanges_) {
    return std::nullopt;
  }
  std::vector<std::pair<const ui::View*, Item*>> changed;
  for (std::size_t i = notedPartChanges_; i < parts.size(); ++i) {
    // A view not drawn shows no change; a backdrop's changes reach beyond it.
    Item* item = last_.find(parts[i], kNoHint);
    if (item != nullptr && item->backdrop)
      return std::nullopt;
    if (item != nullptr)
      changed.emplace_back(parts[i], item);
  }
  std::vector<Change> changes;
  for (auto& [view, item] : changed) {
    const std::optional<ui::Rect> part = view->changedRectSince(item->stamp);
    const ui::Point shift = item->origin - item->boundsOrigin;
    changes.push_back(
        {pixels(part ? part->offsetBy(shift.x, shift.y).intersection(item->rect) : item->rect),
         item->order, item->order});
    // Stamps are updated in last_ itself, so the kept frame stays current without a walk of the
    // tree.
    item->stamp = view->displayStamp();
  }
  return changes;
}

void DamageTracker::noteChanges(const ui::Window* window) {
  // A missing window counts as animating, so the next call walks the tree.
  notedAnimating_ = window == nullptr || window->isAnimating();
  notedWholeChange_ = window ? window->wholeChangeStamp() : 0;
  notedPartChanges_ = window ? window->partlyChangedViews().size() : 0;
}

DamageTracker::Damage DamageTracker::update(
    const ui::View& root, double pixelsPerPoint, int width, int height, bool whole,
    const std::function<bool(const ui::View&)>& hasBackdrop) {
  const ToPixels pixels{pixelsPerPoint, width, height};
  const auto* window = dynamic_cast<const ui::Window*>(&root);
  Damage damage;
  Frame last;
  std::vector<Change> changes;
  // Most frames of an animation change only its own view: the others need
  // no look.
  auto parts = whole || window == nullptr ? std::nullopt : partChanges(*window, pixels);
  if (parts) {
    changes = std::move(*parts);
  } else {
    // The kept frame moves into `last` and a fresh one is collected over the target, in points,
    // with the root placed at the origin.
    last = std::exchange(last_, Frame{});
    last_.items.reserve(last.items.size());
    const ui::Rect target{0, 0, width / pixelsPerPoint, height / pixelsPerPoint};
    const ui::Point rootOrigin = root.presentationFrame().origin;
    collect(root, ui::Point{} - rootOrigin, target, 1, false, last_.items);
  }
  noteChanges(window);
  const Items& items = last_.items;
  // A whole-frame redraw damages every pixel and marks every backdrop stale.
  if (whole) {
    damage.rects.push_back({0, 0, width, height});
    for (const auto& [view, item] : items) {
      if (item.backdrop)
        damage.staleBackdrops.insert(view);
    }
    return damage;
  }
  if (!parts)
    changes = compare(last, last_, pixels);
  // With only parts changed, each view stands where it stood.
  const Frame& before = parts ? last_ : last;

  // A backdrop is taken anew when the view is new or changed, or when what
  // is drawn before it changed under it; that damages all of it, which in
  // turn may reach a backdrop drawn later.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [view, item] : items) {
      if (!item.backdrop || damage.staleBackdrops.contains(view))
        continue;
      const PixelRect area = pixels(item.backdropArea);
      const Item* found = before.find(view, item.order);
      // A backdrop is stale when it is new, when hasBackdrop returns false for it, when its stamp
      // or area changed, or when a change that does not lie wholly above it meets its area.
      bool stale = found == nullptr || !hasBackdrop(*view) || found->stamp != item.stamp ||
                   found->backdropArea != item.backdropArea;
      for (std::size_t i = 0; !stale && i < changes.size(); ++i) {
        const Change& change = changes[i];
        // Only what was drawn after it in both frames lies over it.
        const bool over = change.order != kNoOrder && change.lastOrder != kNoOrder &&
                          change.order > item.order && change.lastOrder > found->order;
        stale = !over && meet(change.rect, area);
      }
      if (!stale)
        continue;
      damage.staleBackdrops.insert(view);
      changes.push_back({area, item.order, found == nullptr ? kNoOrder : found->order});
      grew = true;
    }
  }

  for (const auto& [view, item] : items) {
    // A backdrop taken anew must find what lies before it drawn.
    if (!item.square || damage.staleBackdrops.contains(view))
      continue;
    if (item.opaqueBackground || item.backdrop) {
      // The last field is true when the view covers only through its backdrop, with no opaque
      // background.
      damage.covers.push_back(
          {view, innerPixels(item.shownArea, pixelsPerPoint), !item.opaqueBackground});
    }
  }

  CairoRegionPtr region(cairo_region_create());
  for (const Change& change : changes) {
    // Empty changes, including those clamped wholly off the target, add nothing to the region.
    if (change.rect.width <= 0 || change.rect.height <= 0)
      continue;
    const cairo_rectangle_int_t rect{change.rect.x, change.rect.y, change.rect.width,
                                     change.rect.height};
    cairo_region_union_rectangle(region.get(), &rect);
  }
  const int count = cairo_region_num_rectangles(region.get());
  // A backdrop taken anew must find all of its area drawn by then, so such
  // a frame is drawn in one piece.
  if (count > kMostRects || (count > 1 && !damage.staleBackdrops.empty())) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region.get(), &extents);
    damage.rects.push_back({extents.x, extents.y, extents.width, extents.height});
    return damage;
  }
  // Otherwise the region's non-overlapping rectangles are returned as they stand.
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t rect;
    cairo_region_get_rectangle(region.get(), i, &rect);
    damage.rects.push_back({rect.x, rect.y, rect.width, rect.height});
  }
  return damage;
}

}  // namespace render
