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

// Views this transparent are not drawn, as they take no touches either.
constexpr double kInvisibleAlpha = 0.01;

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

std::optional<BackdropBlur> backdropOf(cairo_t* cr, const ui::View& view, ui::Rect local,
                                       double pixelsPerPoint) {
  auto* effectView = dynamic_cast<const ui::VisualEffectView*>(&view);
  if (effectView == nullptr || !effectView->effect())
    return std::nullopt;
  return BackdropBlur::capture(cr, local, effectView->effect()->style, pixelsPerPoint);
}

}  // namespace

WindowRenderer::WindowRenderer() {
  PangoTextMeasurer::install();
}

foundation::Status WindowRenderer::render(const ui::View& root, PixelBuffer target,
                                          double pixelsPerPoint) {
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(
      target.data, CAIRO_FORMAT_ARGB32, target.width, target.height, target.stride));
  if (cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return foundation::Error{
        kErrorDomain, static_cast<int>(status), cairo_status_to_string(status), {}};
  }
  CairoContextPtr cr(cairo_create(surface.get()));
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr.get());
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);

  pixelsPerPoint_ = pixelsPerPoint;
  cairo_scale(cr.get(), pixelsPerPoint, pixelsPerPoint);
  ui::Point origin = root.presentationFrame().origin;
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
  if (alpha < kInvisibleAlpha)
    return;
  ui::Rect frame = view.presentationFrame();
  ui::Rect bounds = view.presentationBounds();
  ui::Rect local{{0, 0}, frame.size};
  const ui::Layer& layer = view.layer();

  cairo_save(cr);
  cairo_translate(cr, frame.origin.x, frame.origin.y);
  if (isClippedAway(cr, view, local)) {
    cairo_restore(cr);
    return;
  }
  // Taken before any group, which would start out empty.
  std::optional<BackdropBlur> backdrop = backdropOf(cr, view, local, pixelsPerPoint_);
  bool grouped = alpha < 1;
  if (grouped)
    cairo_push_group(cr);

  CairoCanvas canvas(cr, pixelsPerPoint_, &images_);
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

  cairo_save(cr);
  if (layer.masksToBounds()) {
    CairoCanvas::addRoundedRect(cr, local, layer.cornerRadius());
    cairo_clip(cr);
  }
  cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
  cairo_save(cr);
  view.drawContent(canvas);
  cairo_restore(cr);
  for (const auto& sublayer : layer.sublayers())
    drawSublayer(cr, *sublayer);
  for (const auto& subview : view.subviews())
    drawView(cr, *subview);
  cairo_restore(cr);

  drawBorder(cr, layer, local);
  if (grouped) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

bool WindowRenderer::isClippedAway(cairo_t* cr, const ui::View& view, ui::Rect local) {
  // A view that does not clip may have subviews anywhere, and a shadow.
  if (!view.layer().masksToBounds())
    return false;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  return !local.intersects({x0, y0, x1 - x0, y1 - y0});
}

void WindowRenderer::drawShadow(cairo_t* cr, const ui::View& view, ui::Rect local) {
  const ui::Layer& layer = view.layer();
  // The shadow follows the rounded background; clipping layers cast none.
  std::optional<ui::Color> color = layer.shadowColor();
  std::optional<ui::Color> background = view.backgroundColor();
  if (!color || layer.masksToBounds() || !background || background->alpha <= 0)
    return;
  double alpha = color->alpha * layer.shadowOpacity();
  if (alpha <= 0)
    return;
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
  double y = layer.shadowOffset().height;
  cairo_user_to_device(cr, &x, &y);
  cairo_save(cr);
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
  drawBorder(cr, layer, frame);
}

void WindowRenderer::drawBorder(cairo_t* cr, const ui::Layer& layer, ui::Rect local) {
  if (layer.borderWidth() <= 0)
    return;
  CairoCanvas(cr, 1).strokeRoundedRect(local, layer.cornerRadius(), layer.borderWidth(),
                                       layer.borderColor());
}

}  // namespace render
