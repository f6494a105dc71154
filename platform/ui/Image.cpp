/*
 * Implements the three kinds of image: raster pixels kept as given, SVG documents rendered once
 * per scale, and encoded bytes decoded at the size asked for. For encoded images, prepare starts a
 * background decode and records it in a per-size table of weak entries. encodedPixels reuses that
 * decode, or pixels someone still holds, before decoding on the calling thread. One mutex guards
 * the render cache, the size table and the undecodable flag.
 */
#include "platform/ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/ui/SvgDocument.h"

namespace ui {

Image::Image(std::shared_ptr<const media::Image> pixels) : pixels_(std::move(pixels)) {
  if (pixels_)
    size_ = {static_cast<double>(pixels_->width()), static_cast<double>(pixels_->height())};
}

// size_ is initialised from svg_, which works because svg_ is declared before size_; the document
// must not be null.
Image::Image(std::unique_ptr<SvgDocument> svg) : svg_(std::move(svg)), size_(svg_->size()) {}

Image::~Image() = default;

std::shared_ptr<Image> Image::named(const std::string& name) {
  const auto path = foundation::Bundle::main().path("images/" + name, "svg");
  if (!path)
    return nullptr;
  auto svg = SvgDocument::load(*path);
  if (!svg)
    return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(svg)));
}

std::shared_ptr<Image> Image::fromData(const foundation::Bytes& data) {
  auto decoded = media::ImageCodec::decode(data);
  if (!decoded.ok())
    return nullptr;
  return std::make_shared<Image>(std::make_shared<const media::Image>(std::move(decoded).value()));
}

std::shared_ptr<Image> Image::fromEncoded(std::shared_ptr<const foundation::Bytes> data,
                                          Decoder decode) {
  if (!data)
    return nullptr;
  const auto pixelSize = media::ImageCodec::pixelSize(*data);
  if (!pixelSize)
    return nullptr;
  // Only the header is read, so the size is known without decoding any pixels; pixels_ stays
  // empty.
  auto image = std::make_shared<Image>(std::shared_ptr<const media::Image>());
  image->size_ = {static_cast<double>(pixelSize->first), static_cast<double>(pixelSize->second)};
  image->encoded_ = std::move(data);
  image->decode_ = decode;
  return image;
}

std::shared_ptr<const media::Image> Image::decoded(const foundation::Bytes& data, Decoder decode,
                                                   int width, int height) {
  auto result = decode(data, width, height);
  if (!result.ok())
    return nullptr;
  // The decoder may stop at a larger size that still covers the request, so its output is scaled
  // to exactly width x height.
  return scaled(std::make_shared<const media::Image>(std::move(result).value()), width, height);
}

std::shared_ptr<const media::Image> Image::scaled(std::shared_ptr<const media::Image> pixels,
                                                  int width, int height) {
  if (pixels->width() == width && pixels->height() == height)
    return pixels;
  auto target = std::make_shared<media::Image>(width, height);
  cairo_surface_t* to = cairo_image_surface_create_for_data(target->data(), CAIRO_FORMAT_ARGB32,
                                                            width, height, target->stride());
  // Cairo only reads a source surface, so wrapping the const pixels is safe.
  cairo_surface_t* from = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(pixels->data()), CAIRO_FORMAT_ARGB32, pixels->width(),
      pixels->height(), pixels->stride());
  cairo_t* cr = cairo_create(to);
  // Maps the whole source onto the target: 400x300 to 200x150 scales by 0.5 both ways, and unequal
  // ratios stretch the image.
  cairo_scale(cr, static_cast<double>(width) / pixels->width(),
              static_cast<double>(height) / pixels->height());
  cairo_set_source_surface(cr, from, 0, 0);
  // PAD extends the edge pixels, so filtering at the borders does not pull in transparency from
  // outside the source.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(from);
  cairo_surface_flush(to);
  cairo_surface_destroy(to);
  return drawn ? target : nullptr;
}

Image::Decoder Image::defaultDecoder() {
  return &media::ImageCodec::decodeReduced;
}

std::optional<foundation::Bytes> Image::jpegData(double quality) const {
  const auto pixels = rasterized(1);
  if (!pixels)
    return std::nullopt;
  auto encoded = media::ImageCodec::jpegData(*pixels, quality);
  if (!encoded.ok())
    return std::nullopt;
  return std::move(encoded).value();
}

std::shared_ptr<const media::Image> Image::rasterized(double pixelsPerPoint) const {
  // An encoded image rasterizes at its own pixel size and ignores pixelsPerPoint.
  if (encoded_)
    return encodedPixels(static_cast<int>(size_.width), static_cast<int>(size_.height));
  if (!svg_)
    return pixels_;
  std::lock_guard lock(cacheMutex_);
  // One rendering per scale is kept for the image's lifetime.
  auto& cached = rendered_[pixelsPerPoint];
  if (!cached)
    cached = svg_->render(pixelsPerPoint);
  return cached;
}

std::shared_ptr<const media::Image> Image::scaledPixels(double pixelsPerPoint, int width,
                                                        int height) const {
  if (width <= 0 || height <= 0)
    return nullptr;
  if (encoded_)
    return encodedPixels(width, height);
  std::shared_ptr<const media::Image> pixels = rasterized(pixelsPerPoint);
  return pixels ? scaled(std::move(pixels), width, height) : nullptr;
}

std::shared_ptr<const Image::Preparation> Image::prepare(int width, int height) const {
  if (!encoded_)
    return nullptr;
  const int ownWidth = static_cast<int>(size_.width);
  const int ownHeight = static_cast<int>(size_.height);
  // A request smaller on either axis and positive on both gets its own entry, and any other shares
  // the full-size one; for a 4000x3000 image, 800x600 prepares 800x600 while 0x600 prepares
  // 4000x3000.
  const bool smaller = (width < ownWidth || height < ownHeight) && width > 0 && height > 0;
  const std::pair size = smaller ? std::pair{width, height} : std::pair{ownWidth, ownHeight};
  std::lock_guard lock(cacheMutex_);
  if (undecodable_)
    return nullptr;
  Made& made = made_[size];
  // A live preparation for this size is shared, so views showing the image at one size start a
  // single decode.
  if (auto preparing = made.preparing.lock())
    return preparing;
  std::shared_ptr<const Preparation> preparation;
  // Pixels still held elsewhere need no decode: a fulfilled future wraps them and keeps them alive
  // as long as the preparation lives.
  if (auto held = made.last.lock()) {
    // Made already: the preparation holds them for the one that asks.
    std::promise<std::shared_ptr<const media::Image>> ready;
    ready.set_value(std::move(held));
    preparation = std::make_shared<const Preparation>(ready.get_future().share());
  } else {
    // Decoding and scaling run in one block: a block on the global queue's
    // few threads must never wait for another one.
    auto making = std::make_shared<std::promise<std::shared_ptr<const media::Image>>>();
    preparation = std::make_shared<const Preparation>(making->get_future().share());
    // The block captures the bytes, the decoder and the size by value rather than this, so it can
    // finish after the image is gone.
    dispatch::Queue::global(dispatch::QualityOfService::userInitiated)
        .async([making, data = encoded_, decode = decode_, size] {
          making->set_value(decoded(*data, decode, size.first, size.second));
        });
  }
  // Kept weakly, so the entry lasts only while a caller holds the preparation.
  made.preparing = preparation;
  return preparation;
}

std::shared_ptr<const media::Image> Image::encodedPixels(int width, int height) const {
  std::lock_guard lock(cacheMutex_);
  Made& made = made_[{width, height}];
  if (auto held = made.last.lock())
    return held;
  if (undecodable_)
    return nullptr;
  const auto preparing = made.preparing.lock();
  std::shared_ptr<const media::Image> pixels =
      preparing ? preparing->get() : decoded(*encoded_, decode_, width, height);
  // The flag follows the latest decode; after a failure prepare gives none, though sizes whose
  // pixels are still held keep returning them.
  undecodable_ = pixels == nullptr;
  made.last = pixels;
  // Drops sizes whose preparation and pixels have both been released; this entry stays because
  // pixels is still held.
  std::erase_if(made_, [](const auto& entry) {
    return entry.second.preparing.expired() && entry.second.last.expired();
  });
  return pixels;
}

Rect Image::placedRect(Size imageSize, Rect destination, ContentMode mode) {
  double width = imageSize.width;
  double height = imageSize.height;
  switch (mode) {
    case ContentMode::scaleToFill:
      return destination;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
      double sx = destination.width() / width;
      double sy = destination.height() / height;
      // A 200x100 image in a 100x100 box has sx 0.5 and sy 1: fit takes 0.5 for 100x50, fill takes
      // 1 for 200x100 and overflows the box; both are then centred.
      double scale = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      width *= scale;
      height *= scale;
      break;
    }
    case ContentMode::center:
      break;
  }
  return {destination.midX() - width / 2, destination.midY() - height / 2, width, height};
}

}  // namespace ui
