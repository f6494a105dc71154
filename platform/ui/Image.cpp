#include "platform/ui/Image.h"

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
  auto image = std::make_shared<Image>(std::shared_ptr<const media::Image>());
  image->size_ = {static_cast<double>(pixelSize->first), static_cast<double>(pixelSize->second)};
  image->encoded_ = data;
  image->decode_ = decode;
  // The task holds the bytes and the promise, not the image, which may go first.
  auto decoding = std::make_shared<std::promise<std::shared_ptr<const media::Image>>>();
  image->firstDecode_ = decoding->get_future().share();
  dispatch::Queue::global(dispatch::QualityOfService::userInitiated)
      .async([decoding, data = std::move(data), decode] {
        decoding->set_value(decoded(*data, decode));
      });
  return image;
}

std::shared_ptr<const media::Image> Image::decoded(const foundation::Bytes& data, Decoder decode) {
  auto result = decode(data);
  if (!result.ok())
    return nullptr;
  return std::make_shared<const media::Image>(std::move(result).value());
}

Image::Decoder Image::defaultDecoder() {
  return &media::ImageCodec::decode;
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
  if (encoded_)
    return decodedPixels();
  if (!svg_)
    return pixels_;
  std::lock_guard lock(cacheMutex_);
  auto& cached = rendered_[pixelsPerPoint];
  if (!cached)
    cached = svg_->render(pixelsPerPoint);
  return cached;
}

std::shared_ptr<const media::Image> Image::decodedPixels() const {
  std::lock_guard lock(cacheMutex_);
  if (auto held = lastDecoded_.lock())
    return held;
  if (undecodable_)
    return nullptr;
  std::shared_ptr<const media::Image> pixels =
      firstDecode_.valid() ? std::exchange(firstDecode_, {}).get() : decoded(*encoded_, decode_);
  undecodable_ = pixels == nullptr;
  lastDecoded_ = pixels;
  return pixels;
}

}  // namespace ui
