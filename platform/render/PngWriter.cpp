/*
 * Turns caller-owned ARGB32 pixels into PNG bytes or files. `encode` wraps the pixels in a Cairo
 * image surface and streams the PNG into a byte vector. The path-taking `write` overloads encode
 * first and only then hand the bytes to the file manager's atomic write. An image is passed on as
 * a pixel buffer over its own memory.
 */
#include "platform/render/PngWriter.h"

#include <cairo.h>

#include "platform/foundation/FileManager.h"
#include "platform/media/Image.h"
#include "platform/render/CairoHandles.h"

namespace render {
namespace {

constexpr const char* kErrorDomain = "render.PngWriter";

foundation::Error cairoError(cairo_status_t status) {
  return {kErrorDomain, static_cast<int>(status), cairo_status_to_string(status), {}};
}

// Cairo's PNG stream callback: `closure` is the byte vector given to the write call, and each
// chunk Cairo emits is appended in order.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<foundation::Bytes*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

foundation::Result<foundation::Bytes> PngWriter::encode(const PixelBuffer& pixels) {
  // The surface wraps the buffer in place, so `pixels.data` must stay valid and hold `height` rows
  // of `stride` bytes until the encoding ends.
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(
      pixels.data, CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.stride));
  if (cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return cairoError(status);
  }
  foundation::Bytes bytes;
  if (cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append, &bytes);
      status != CAIRO_STATUS_SUCCESS) {
    return cairoError(status);
  }
  return bytes;
}

foundation::Status PngWriter::write(const PixelBuffer& pixels, const std::filesystem::path& path) {
  auto bytes = encode(pixels);
  if (!bytes)
    return bytes.error();
  // The PNG is built in memory first, so an encoding failure returns before the file is touched.
  return foundation::FileManager::writeAtomically(*bytes, path);
}

foundation::Status PngWriter::write(const media::Image& image, const std::filesystem::path& path) {
  // Encoding only reads the pixels.
  return write(PixelBuffer{const_cast<std::uint8_t*>(image.data()), image.width(), image.height(),
                           image.stride()},
               path);
}

}  // namespace render
