/*
 * Decoding picks TurboJPEG or libpng from the first bytes, checks the header's size against a
 * pixel cap before allocating, and decodes straight into an Image whose byte order matches native
 * 0xAARRGGBB words. PNG pixels arrive with straight alpha and are premultiplied afterwards, while
 * JPEG pixels are opaque and need no such pass. Encoding goes the other way: JPEG takes the
 * premultiplied bytes as they are, while PNG first builds an un-premultiplied RGBA copy. Both
 * encoders size their output buffer first and trim it to the bytes written, and PngImage and
 * TurboJpegHandle release library state on every return.
 */
#include "platform/media/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "platform/media/MediaError.h"

namespace media {
namespace {

// Larger images are refused before any pixel memory is taken (256 MB).
constexpr long long maxPixels = 1LL << 26;

// Chooses the library layouts below so that decoded bytes form native words; on little-endian the
// word 0xAARRGGBB is stored in memory as B, G, R, A.
constexpr bool littleEndian = std::endian::native == std::endian::little;

struct TurboJpegDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegDeleter>;

// The TurboJPEG and libpng layouts whose bytes are our native 0xAARRGGBB words.
constexpr int nativeTurboJpegFormat = littleEndian ? TJPF_BGRA : TJPF_ARGB;
constexpr png_uint_32 nativePngFormat = littleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
// Byte offset of alpha within a pixel, in both layouts above.
constexpr int alphaOffset = littleEndian ? 3 : 0;

// False for input shorter than the signature, so empty bytes match neither format and decode
// reports unsupportedFormat.
bool startsWith(const foundation::Bytes& bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool isJpeg(const foundation::Bytes& bytes) {
  return startsWith(bytes, {0xFF, 0xD8, 0xFF});
}
bool isPng(const foundation::Bytes& bytes) {
  return startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// Taken as long long so the product of two int sizes cannot overflow; 8192x8192 is exactly 1<<26
// and passes, 8193x8192 is refused, and zero or negative sides are refused too.
bool sizeIsAcceptable(long long width, long long height) {
  return width > 0 && height > 0 && width * height <= maxPixels;
}

foundation::Error tooLarge(long long width, long long height) {
  return mediaError(MediaErrorCode::unsupportedFormat, "The image size " + std::to_string(width) +
                                                           "x" + std::to_string(height) +
                                                           " is not supported");
}

// Maps 0..1 onto 1..100: 0.5 gives 50, while 0 and NaN give 1 rather than 0, and values outside
// 0..1 are clamped first, so 2.0 gives 100.
int jpegQuality(double quality) {
  double clamped = std::isnan(quality) ? 0.0 : std::clamp(quality, 0.0, 1.0);
  return std::max(1, static_cast<int>(std::lround(clamped * 100.0)));
}

// The JPEG decoder's reduction of `width` x `height` with the fewest pixels
// that still covers `wantedWidth` x `wantedHeight`; the size itself when none does.
std::pair<int, int> reducedSize(int width, int height, int wantedWidth, int wantedHeight) {
  // Starts from the full size, so when no factor covers the wanted size the image is decoded at
  // its own size.
  std::pair<int, int> best{width, height};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors && i < count; ++i) {
    // Factors of one or more would keep or enlarge the size, so only reductions are considered.
    if (factors[i].num >= factors[i].denom)
      continue;
    // TJSCALED rounds up; with a factor of 1/8 a 4000x3000 JPEG gives 500x375, which covers a
    // wanted 400x300 and beats the full size on area.
    const int scaledWidth = TJSCALED(width, factors[i]);
    const int scaledHeight = TJSCALED(height, factors[i]);
    // Areas are compared in long long to avoid int overflow, and only a strictly smaller area
    // replaces the current best.
    if (scaledWidth >= wantedWidth && scaledHeight >= wantedHeight &&
        static_cast<long long>(scaledWidth) * scaledHeight <
            static_cast<long long>(best.first) * best.second)
      best = {scaledWidth, scaledHeight};
  }
  return best;
}

// At its own size unless `wanted` asks for a reduction.
foundation::Result<Image> decodeJpeg(const foundation::Bytes& bytes,
                                     std::optional<std::pair<int, int>> wanted = std::nullopt) {
  // TurboJpegDeleter frees the handle on every return below.
  TurboJpegHandle handle(tjInitDecompress());
  if (!handle) {
    return mediaError(MediaErrorCode::cannotDecode, "The JPEG decoder could not be started");
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  // The header call can succeed on junk after a marker and leave the size
  // unset, so the size is checked on its own.
  if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                          &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    return mediaError(MediaErrorCode::cannotDecode, "The JPEG data is not valid");
  }
  // Checked on the stored size before any reduction, so an oversized JPEG is refused even when
  // only a small decode is asked for.
  if (!sizeIsAcceptable(width, height)) {
    return tooLarge(width, height);
  }
  if (wanted)
    std::tie(width, height) = reducedSize(width, height, wanted->first, wanted->second);
  // The image is zero-filled, then tjDecompress2 writes every row at stride() in native word
  // order; TurboJPEG fills the alpha byte with 255 when decompressing, so no premultiply pass is
  // needed.
  Image image(width, height);
  // Any warning (a truncated file among them) counts as a failure: a
  // half-grey picture is not the image that was stored.
  if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), image.data(), width, image.stride(),
                    height, nativeTurboJpegFormat, TJFLAG_STOPONWARNING) != 0) {
    return mediaError(
        MediaErrorCode::cannotDecode,
        std::string("The JPEG data could not be decoded: ") + tjGetErrorStr2(handle.get()));
  }
  return image;
}

// Frees the simplified-API state on every path, including failures.
class PngImage {
 public:
  // The simplified API needs a zeroed struct with its version set before a begin_read or write
  // call.
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* get() { return &image_; }
  png_image* operator->() { return &image_; }

 private:
  png_image image_;
};

// Converts libpng's straight alpha to the premultiplied form Image promises, with rounding: a
// channel of 200 at alpha 128 becomes (200*128+127)/255 = 100. Opaque pixels are skipped because
// they would not change, and alpha 0 turns every colour to 0.
void premultiply(Image& image) {
  std::uint8_t* pixel = image.data();
  std::uint8_t* end = pixel + static_cast<std::size_t>(image.stride()) * image.height();
  for (; pixel != end; pixel += 4) {
    unsigned alpha = pixel[alphaOffset];
    if (alpha == 255) {
      continue;
    }
    for (int channel = 0; channel < 4; ++channel) {
      if (channel != alphaOffset) {
        pixel[channel] = static_cast<std::uint8_t>((pixel[channel] * alpha + 127) / 255);
      }
    }
  }
}

foundation::Result<Image> decodePng(const foundation::Bytes& bytes) {
  PngImage png;
  if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size())) {
    return mediaError(MediaErrorCode::cannotDecode,
                      std::string("The PNG data is not valid: ") + png->message);
  }
  // libpng's width and height are unsigned 32-bit, so a side beyond int's range is refused here,
  // before the int casts below.
  if (!sizeIsAcceptable(png->width, png->height)) {
    return tooLarge(png->width, png->height);
  }
  // Setting the format after begin_read asks libpng to convert whatever the file holds, such as
  // grey, palette or 16-bit data, into 8-bit pixels in the native layout.
  png->format = nativePngFormat;
  Image image(static_cast<int>(png->width), static_cast<int>(png->height));
  if (!png_image_finish_read(png.get(), nullptr, image.data(), image.stride(), nullptr)) {
    return mediaError(MediaErrorCode::cannotDecode,
                      std::string("The PNG data could not be decoded: ") + png->message);
  }
  premultiply(image);
  return image;
}

}  // namespace

// Only the signature decides the format, whatever the file is named; anything else, including
// empty input, is unsupportedFormat.
foundation::Result<Image> ImageCodec::decode(const foundation::Bytes& bytes) {
  if (isJpeg(bytes)) {
    return decodeJpeg(bytes);
  }
  if (isPng(bytes)) {
    return decodePng(bytes);
  }
  return mediaError(MediaErrorCode::unsupportedFormat,
                    "The data is neither a JPEG nor a PNG image");
}

// PNG and any other data fall through to decode, so a PNG comes back at full size and unknown data
// gets decode's error.
foundation::Result<Image> ImageCodec::decodeReduced(const foundation::Bytes& bytes, int width,
                                                    int height) {
  if (isJpeg(bytes)) {
    return decodeJpeg(bytes, std::pair{width, height});
  }
  return decode(bytes);
}

// Width and height stay 0 when the data is neither format, so sizeIsAcceptable turns that case
// into none as well as sizes that are unset or too large.
std::optional<std::pair<int, int>> ImageCodec::pixelSize(const foundation::Bytes& bytes) {
  int width = 0;
  int height = 0;
  if (isJpeg(bytes)) {
    TurboJpegHandle handle(tjInitDecompress());
    int subsampling = 0;
    int colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height,
                                       &subsampling, &colorspace) != 0)
      return std::nullopt;
  } else if (isPng(bytes)) {
    PngImage png;
    if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size()))
      return std::nullopt;
    width = static_cast<int>(png->width);
    height = static_cast<int>(png->height);
  }
  if (!sizeIsAcceptable(width, height))
    return std::nullopt;
  return std::pair{width, height};
}

// A moved-from Image is 0x0, so it is refused here too.
foundation::Result<foundation::Bytes> ImageCodec::jpegData(const Image& image, double quality) {
  if (image.width() == 0 || image.height() == 0) {
    return mediaError(MediaErrorCode::cannotEncode, "An empty image has no JPEG form");
  }
  TurboJpegHandle handle(tjInitCompress());
  if (!handle) {
    return mediaError(MediaErrorCode::cannotEncode, "The JPEG encoder could not be started");
  }
  // tjBufSize gives the largest JPEG these dimensions can produce with 4:2:0; with
  // TJFLAG_NOREALLOC the encoder writes into this buffer instead of allocating its own, and `size`
  // comes back as the bytes used.
  foundation::Bytes bytes(tjBufSize(image.width(), image.height(), TJSAMP_420));
  unsigned char* buffer = bytes.data();
  unsigned long size = bytes.size();
  // TurboJPEG ignores the alpha byte, which for premultiplied colours is the
  // image drawn over black.
  if (tjCompress2(handle.get(), image.data(), image.width(), image.stride(), image.height(),
                  nativeTurboJpegFormat, &buffer, &size, TJSAMP_420, jpegQuality(quality),
                  TJFLAG_NOREALLOC) != 0) {
    return mediaError(
        MediaErrorCode::cannotEncode,
        std::string("The image could not be encoded as JPEG: ") + tjGetErrorStr2(handle.get()));
  }
  // Trims the worst-case buffer to the encoded length.
  bytes.resize(size);
  return bytes;
}

foundation::Result<foundation::Bytes> ImageCodec::pngData(const Image& image) {
  if (image.width() == 0 || image.height() == 0) {
    return mediaError(MediaErrorCode::cannotEncode, "An empty image has no PNG form");
  }
  // The RGBA layout has a fixed byte order, unlike the native words, so each pixel is read as a
  // 32-bit word and split by shifts, which works on either endianness.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width()) * image.height() * 4);
  const std::uint8_t* data = image.data();
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    std::uint32_t word;
    std::memcpy(&word, data + i, 4);
    unsigned alpha = word >> 24;
    // Undoes premultiplication with rounding and a cap of 255: a colour of 64 at alpha 128 gives
    // (64*255+64)/128 = 128. Colour under alpha 0 cannot be recovered and is written as 0.
    auto straight = [alpha](unsigned premultiplied) -> std::uint8_t {
      return alpha == 0 ? 0
                        : static_cast<std::uint8_t>(
                              std::min(255u, (premultiplied * 255 + alpha / 2) / alpha));
    };
    rgba[i] = straight((word >> 16) & 0xFF);
    rgba[i + 1] = straight((word >> 8) & 0xFF);
    rgba[i + 2] = straight(word & 0xFF);
    rgba[i + 3] = static_cast<std::uint8_t>(alpha);
  }

  PngImage png;
  png->width = static_cast<png_uint_32>(image.width());
  png->height = static_cast<png_uint_32>(image.height());
  png->format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  const png_int_32 rowStride = image.width() * 4;
  // With a null buffer libpng only computes the needed size into `size`; the second call then
  // writes into a buffer of that size.
  if (!png_image_write_to_memory(png.get(), nullptr, &size, 0, rgba.data(), rowStride, nullptr)) {
    return mediaError(MediaErrorCode::cannotEncode,
                      std::string("The image could not be encoded as PNG: ") + png->message);
  }
  foundation::Bytes bytes(size);
  if (!png_image_write_to_memory(png.get(), bytes.data(), &size, 0, rgba.data(), rowStride,
                                 nullptr)) {
    return mediaError(MediaErrorCode::cannotEncode,
                      std::string("The image could not be encoded as PNG: ") + png->message);
  }
  // Keeps the length the second call reports as written.
  bytes.resize(size);
  return bytes;
}

}  // namespace media
