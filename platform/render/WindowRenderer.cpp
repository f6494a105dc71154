/*
 * Draws a view tree into a caller's ARGB32 buffer with Cairo, either whole (`render`,
 * `renderImage`) or only where the damage tracker finds change (`renderChanges`). `renderChanges`
 * gets damage rectangles, drops kept backdrops that are stale or whose views are gone, then
 * redraws the whole tree clipped to one rectangle at a time. `drawView` recurses through subviews,
 * drawing shadow, backdrop, background, content, sublayers and border. `coveredUntil_` names an
 * opaque view over the current rectangle, so nothing before it is drawn or cleared. `damage_` is
 * set only inside `renderChanges`, which is what lets kept backdrops be reused.
 */
#include "platform/render/WindowRenderer.h"

#include <cmath>
#include <optional>

#include "platform/media/Image.h"
#include "platform/render/BackdropBlur.h"
#include "platform/render/CairoCanvas.h"
#include "platform/render/CairoHandles.h"
#include "platform/render/PangoTextMeasurer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

namespace render {
namespace {

constexpr const char* kErrorDomain = "render.WindowRenderer";

// Rounds to the nearest pixel: 10.3 points at scale 1.5 is 15.45, so 15.
int toPixels(double points, double scale) {
  return static_cast<int>(std::lround(points * scale));
}

ui::ContentMode contentMode(ui::ContentGravity gravity) {
  switch (gravity) {
    case ui::ContentGravity::resize:
      return ui::ContentMode::scaleToFill;
    case ui::ContentGravity::resizeAspect:
      return ui::ContentMode::scaleAspectFit;
    case ui::ContentGravity::resizeAspectFill:
      return ui::ContentMode::scaleAspectFill;
  }
  return ui::ContentMode::scaleToFill;
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

bool sameBuffer(const PixelBuffer& a, const PixelBuffer& b) {
  return a.data == b.data && a.width == b.width && a.height == b.height && a.stride == b.stride;
}

}  // namespace

// Installs the Pango measurer for the process, so layout sizes come from the engine that draws.
WindowRenderer::WindowRenderer() {
  PangoTextMeasurer::install();
}

foundation::Status WindowRenderer::render(const ui::View& root, PixelBuffer target,
                                          double pixelsPerPoint) {
  return draw(root, target, pixelsPerPoint, nullptr);
}

foundation::Result<std::vector<PixelRect>> WindowRenderer::renderChanges(const ui::View& root,
                                                                         PixelBuffer target,
                                                                         double pixelsPerPoint) {
  // A whole redraw is needed when no frame was kept, when the buffer moved or changed size, or
  // when the scale changed.
  const bool whole = !lastTarget_ || !sameBuffer(lastTarget_->buffer, target) ||
                     lastTarget_->pixelsPerPoint != pixelsPerPoint;
  // Until this frame is drawn, the target holds no frame to build on.
  lastTarget_.reset();
  DamageTracker::Damage damage =
      tracker_.update(root, pixelsPerPoint, target.width, target.height, whole,
                      [this](const ui::View& view) { return backdrops_.contains(&view); });
  // Views gone may have left their addresses to new ones.
  std::erase_if(backdrops_, [&](const auto& entry) {
    // Drops backdrops of views not drawn this frame, whose addresses may be reused, and of stale
    // ones, so `backdropFor` takes them anew.
    return !tracker_.wasDrawn(entry.first) || damage.staleBackdrops.contains(entry.first);
  });
  // One rectangle at a time: Cairo blends a shadow's mask a little
  // differently under a clip of several.
  damage_ = &damage;
  // `damage_` points at this local damage and is cleared on every exit from the loop, before the
  // damage goes out of scope.
  for (const PixelRect& rect : damage.rects) {
    // Chosen per rectangle: an opaque view over all of it lets the draw skip everything before
    // that view.
    coveredUntil_ = coverOf(rect);
    foundation::Status drawn = draw(root, target, pixelsPerPoint, &rect);
    coveredUntil_ = nullptr;
    // A failed draw returns with `lastTarget_` still empty, so the next call redraws the whole
    // target.
    if (!drawn) {
      damage_ = nullptr;
      return drawn.error();
    }
  }
  damage_ = nullptr;
  // The target is recorded only once every rectangle has been drawn.
  lastTarget_ = Target{target, pixelsPerPoint};
  return std::move(damage.rects);
}

const ui::View* WindowRenderer::coverOf(const PixelRect& rect) const {
  // Covers are in drawing order, so the search runs from the back to find the topmost view over
  // the rectangle.
  for (auto cover = damage_->covers.rbegin(); cover != damage_->covers.rend(); ++cover) {
    if (!contains(cover->area, rect))
      continue;
    if (!cover->byBackdrop)
      return cover->view;
    auto kept = backdrops_.find(cover->view);
    // A backdrop cover counts only once a kept backdrop is there and opaque, not one still to be
    // taken in this draw.
    if (kept != backdrops_.end() && kept->second.isOpaque())
      return cover->view;
  }
  return nullptr;
}

foundation::Status WindowRenderer::draw(const ui::View& root, PixelBuffer target,
                                        double pixelsPerPoint, const PixelRect* clip) {
  // Wraps the target in place, so drawing writes straight into the caller's pixels.
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(
      target.data, CAIRO_FORMAT_ARGB32, target.width, target.height, target.stride));
  if (cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return foundation::Error{
        kErrorDomain, static_cast<int>(status), cairo_status_to_string(status), {}};
  }
  CairoContextPtr cr(cairo_create(surface.get()));
  // With a rectangle, all drawing is limited to it; with null, the whole target is drawn.
  if (clip != nullptr) {
    cairo_rectangle(cr.get(), clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr.get());
  }
  // An opaque view over all of the clip paints every pixel anew.
  if (coveredUntil_ == nullptr) {
    // Clears the clipped area to transparent so new drawing does not blend over the previous
    // frame, then restores normal blending.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
  }

  // Stored for the nested calls: canvases, shadow masks, backdrops and sublayer pixel sizes use
  // it.
  pixelsPerPoint_ = pixelsPerPoint;
  cairo_scale(cr.get(), pixelsPerPoint, pixelsPerPoint);
  ui::Point origin = root.presentationFrame().origin;
  // Puts the root's own origin at the target's top left.
  cairo_translate(cr.get(), -origin.x, -origin.y);
  drawView(cr.get(), root);
  cairo_surface_flush(surface.get());
  return {};
}

std::shared_ptr<media::Image> WindowRenderer::renderImage(const ui::View& root,
                                                          double pixelsPerPoint) {
  ui::Size size = root.presentationFrame().size;
  int width = toPixels(size.width, pixelsPerPoint);
  int height = toPixels(size.height, pixelsPerPoint);
  if (width <= 0 || height <= 0)
    return nullptr;
  auto image = std::make_shared<media::Image>(width, height);
  if (!render(root, {image->data(), width, height, image->stride()}, pixelsPerPoint)) {
    return nullptr;
  }
  return image;
}

void WindowRenderer::drawView(cairo_t* cr, const ui::View& view) {
  if (view.isHidden())
    return;
  double alpha = view.presentationAlpha();
  // The same threshold the damage tracker uses, so the two agree on which views are drawn.
  if (alpha < DamageTracker::kInvisibleAlpha)
    return;
  // Under an opaque view only what comes after it is drawn: a subtree
  // before it, without it, draws nothing.
  const bool covered = coveredUntil_ != nullptr && coveredUntil_ != &view;
  if (covered && !coveredUntil_->isDescendant(view))
    return;
  ui::Rect frame = view.presentationFrame();
  ui::Rect bounds = view.presentationBounds();
  ui::Rect local{{0, 0}, frame.size};
  const ui::Layer& layer = view.layer();

  cairo_save(cr);
  cairo_translate(cr, frame.origin.x, frame.origin.y);
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  // The clip, in this view's coordinates after the translate: the part of the damage rectangle or
  // target it may reach.
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  const ui::Rect clip{x0, y0, x1 - x0, y1 - y0};
  if (isClippedAway(view, local, clip)) {
    cairo_restore(cr);
    return;
  }
  // Reaching the cover ends skipping: it and everything drawn after it draw in full.
  if (coveredUntil_ == &view)
    coveredUntil_ = nullptr;
  // Taken before any group, which would start out empty.
  std::optional<BackdropBlur> taken;
  // A view skipped for lying before the cover takes no backdrop.
  const BackdropBlur* backdrop = covered ? nullptr : backdropFor(cr, view, local, taken);
  // A faded view and its subtree are drawn into a group and painted once at its alpha, so
  // overlapping children do not show through each other.
  bool grouped = alpha < 1;
  if (grouped)
    cairo_push_group(cr);

  CairoCanvas canvas(cr, pixelsPerPoint_, &images_);
  if (!covered) {
    // Drawn first, so the backdrop and background lie over the shadow.
    drawShadow(cr, view, local);
    if (backdrop) {
      cairo_save(cr);
      CairoCanvas::addRoundedRect(cr, local, layer.cornerRadius());
      cairo_clip(cr);
      backdrop->paint(cr);
      cairo_restore(cr);
    }
    if (auto background = view.backgroundColor()) {
      canvas.fillRoundedRect(local, layer.cornerRadius(), *background);
    }
  }

  // Paired with the restore below, which undoes the rounded clip and the bounds offset before the
  // border is drawn.
  cairo_save(cr);
  if (layer.masksToBounds()) {
    CairoCanvas::addRoundedRect(cr, local, layer.cornerRadius());
    cairo_clip(cr);
  }
  // The bounds origin shifts content and subviews: with a bounds origin y of 100, content at y 100
  // shows at the view's top.
  cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
  if (!covered) {
    // What it draws stays near its rectangle: outside the clip it is not drawn.
    const double margin = DamageTracker::kInkMargin;
    // The margin lets content whose ink overhangs the view by up to `kInkMargin` still draw when
    // only the overhang is in the clip.
    if (local.insetBy(-margin, -margin).intersects(clip)) {
      cairo_save(cr);
      view.drawContent(canvas);
      cairo_restore(cr);
    }
    for (const auto& sublayer : layer.sublayers())
      drawSublayer(cr, *sublayer);
  }
  // Subviews are visited even when this view is skipped, so the search can reach the cover inside
  // them.
  for (const auto& subview : view.subviews())
    drawView(cr, *subview);
  cairo_restore(cr);

  // Skipped while a cover is still ahead: a view before the cover draws nothing of its own.
  if (coveredUntil_ == nullptr)
    drawBorder(cr, layer, local);
  // The group includes the border, so the border fades with the view.
  if (grouped) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

bool WindowRenderer::isClippedAway(const ui::View& view, ui::Rect local, ui::Rect clip) {
  // A view that does not clip may have subviews anywhere, and a shadow.
  return view.layer().masksToBounds() && !local.intersects(clip);
}

const BackdropBlur* WindowRenderer::backdropFor(cairo_t* cr, const ui::View& view, ui::Rect local,
                                                std::optional<BackdropBlur>& taken) {
  auto* effectView = dynamic_cast<const ui::VisualEffectView*>(&view);
  // Only visual effect views that have an effect get a backdrop.
  if (effectView == nullptr || !effectView->effect())
    return nullptr;
  auto capture = [&] {
    return BackdropBlur::capture(cr, local, effectView->effect()->style, pixelsPerPoint_);
  };
  // A whole render takes a fresh backdrop every time, into the caller's `taken`, which lives only
  // for that `drawView` call.
  if (damage_ == nullptr) {
    taken = capture();
    return taken ? &*taken : nullptr;
  }
  // A kept blur is reused unless the tracker marked it stale.
  if (!damage_->staleBackdrops.contains(&view)) {
    if (auto found = backdrops_.find(&view); found != backdrops_.end())
      return &found->second;
  }
  // A stale backdrop lies wholly in the damage, drawn anew beneath by now.
  std::optional<BackdropBlur> captured = capture();
  if (!captured) {
    // A failed capture also erases any older blur, so it is not reused later.
    backdrops_.erase(&view);
    return nullptr;
  }
  // Replaces a stale entry for the same view.
  return &backdrops_.insert_or_assign(&view, std::move(*captured)).first->second;
}

void WindowRenderer::drawShadow(cairo_t* cr, const ui::View& view, ui::Rect local) {
  const ui::Layer& layer = view.layer();
  // The shadow follows the rounded background; clipping layers cast none.
  std::optional<ui::Color> color = layer.shadowColor();
  std::optional<ui::Color> background = view.backgroundColor();
  // Needs a visible background and a non-clipping layer. The strength is colour alpha times
  // opacity: 0.5 and 0.4 give 0.2.
  if (!color || layer.masksToBounds() || !background || background->alpha <= 0)
    return;
  double alpha = color->alpha * layer.shadowOpacity();
  if (alpha <= 0)
    return;
  // Pixel sizes for the mask key: a shadow radius of 8 points at scale 2 gives a box radius of 8
  // pixels.
  const double scale = pixelsPerPoint_;
  // A shadow radius is about twice the blur's deviation, which is the box
  // radius of three passes.
  const ShadowCache::Mask* mask = shadows_.mask(
      {toPixels(local.width(), scale), toPixels(local.height(), scale),
       toPixels(layer.cornerRadius(), scale), toPixels(layer.shadowRadius() / 2, scale)});
  if (mask == nullptr)
    return;
  // The mask is made in device pixels; placing it on whole ones keeps the
  // paint a plain masked fill.
  double x = layer.shadowOffset().width;
  // The offset goes through the current transform, which includes the view's translation, so it
  // lands at the view's origin plus the offset, in device pixels.
  double y = layer.shadowOffset().height;
  // Rounded, then moved back by the padding: device x 40.6 with padding p places the mask at 41 −
  // p.
  cairo_user_to_device(cr, &x, &y);
  cairo_save(cr);
  // The identity matrix maps mask pixels one to one onto device pixels.
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, color->red, color->green, color->blue, alpha);
  cairo_mask_surface(cr, mask->surface.get(), std::round(x) - mask->padding,
                     std::round(y) - mask->padding);
  cairo_restore(cr);
}

void WindowRenderer::drawSublayer(cairo_t* cr, const ui::Layer& layer) {
  ui::Rect frame = layer.frame();
  ui::Rect local{{0, 0}, frame.size};
  cairo_save(cr);
  cairo_translate(cr, frame.origin.x, frame.origin.y);
  if (layer.masksToBounds()) {
    CairoCanvas::addRoundedRect(cr, local, layer.cornerRadius());
    cairo_clip(cr);
  }
  if (auto contents = layer.contents()) {
    CairoCanvas canvas(cr, pixelsPerPoint_);
    // A player layer's frames come at its pixel size: copied, not scaled.
    if (contents->width() == toPixels(local.width(), pixelsPerPoint_) &&
        contents->height() == toPixels(local.height(), pixelsPerPoint_)) {
      // Contents whose size matches the layer's pixel size are copied as they are; others are
      // scaled by the contents gravity.
      canvas.blitPixels(*contents, local, 1);
    } else {
      ui::Size pixelSize{static_cast<double>(contents->width()),
                         static_cast<double>(contents->height())};
      canvas.drawPixels(*contents, pixelSize, local, contentMode(layer.contentsGravity()), 1);
    }
  }
  for (const auto& sublayer : layer.sublayers())
    drawSublayer(cr, *sublayer);
  cairo_restore(cr);
  // Drawn after the restore, in the parent's coordinates, so the layer's frame is used rather than
  // its local rectangle.
  drawBorder(cr, layer, frame);
}

void WindowRenderer::drawBorder(cairo_t* cr, const ui::Layer& layer, ui::Rect local) {
  if (layer.borderWidth() <= 0)
    return;
  CairoCanvas(cr, 1).strokeRoundedRect(local, layer.cornerRadius(), layer.borderWidth(),
                                       layer.borderColor());
}

}  // namespace render
