#include "platform/media/AssetImageGenerator.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/media/FFmpegLibrary.h"
#include "platform/media/MediaError.h"

namespace media {
namespace {

// FFmpeg's functions, once copyImage has loaded them.
const FFmpegLibrary& ff() {
  return *FFmpegLibrary::shared().value();
}

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const { ff().avformat_close_input(&context); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { ff().avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { ff().av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { ff().av_packet_free(&packet); }
};
struct ScaleContextDeleter {
  void operator()(SwsContext* context) const { ff().sws_freeContext(context); }
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using ScaleContext = std::unique_ptr<SwsContext, ScaleContextDeleter>;

// Rows of 16 RGB32 pixels: swscale's widest block.
constexpr int kRowAlignment = 64;

std::string ffmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, text, sizeof text);
  return text;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

foundation::Result<FormatContext> openInput(const std::filesystem::path& file) {
  AVFormatContext* raw = nullptr;
  // The "file:" prefix and the protocol whitelist keep a path from being
  // read as a network address or another protocol, in nested opens too.
  AVDictionary* options = nullptr;
  ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + file.string();
  int status = ff().avformat_open_input(&raw, url.c_str(), nullptr, &options);
  ff().av_dict_free(&options);
  if (status < 0) {
    return mediaError(MediaErrorCode::cannotOpen,
                      "The file couldn't be opened: " + ffmpegErrorText(status));
  }
  FormatContext input(raw);
  status = ff().avformat_find_stream_info(input.get(), nullptr);
  if (status < 0) {
    return mediaError(MediaErrorCode::cannotRead,
                      "The file couldn't be read: " + ffmpegErrorText(status));
  }
  return input;
}

struct VideoTrack {
  int index;
  CodecContext decoder;
};

foundation::Result<VideoTrack> openVideoTrack(AVFormatContext* input) {
  const AVCodec* codec = nullptr;
  int index = ff().av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  // A cover picture attached to an audio file is not a video track.
  if (index == AVERROR_STREAM_NOT_FOUND ||
      (index >= 0 && (input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))) {
    return mediaError(MediaErrorCode::noVideoTrack, "The file contains no video track");
  }
  if (index < 0) {
    return mediaError(MediaErrorCode::cannotDecode,
                      "The video track can't be decoded: " + ffmpegErrorText(index));
  }
  CodecContext decoder(ff().avcodec_alloc_context3(codec));
  if (!decoder) {
    return mediaError(MediaErrorCode::cannotDecode, "The video decoder could not be made");
  }
  int status = ff().avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
  if (status >= 0) {
    // One still needs no frame threads, whose start-up costs more than it saves.
    decoder->thread_count = 1;
    status = ff().avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (status < 0) {
    return mediaError(MediaErrorCode::cannotDecode,
                      "The video track can't be decoded: " + ffmpegErrorText(status));
  }
  return VideoTrack{index, std::move(decoder)};
}

// `at` in the stream's time base, counted from the stream's first time as the
// `ffmpeg` program's -ss does.
std::int64_t streamTimestamp(const AVStream* stream, MediaTime at) {
  std::int64_t offset = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  return offset + ff().av_rescale_q(at.value, AVRational{1, at.timescale}, stream->time_base);
}

std::int64_t frameTimestamp(const AVFrame* frame) {
  return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

bool isAtOrAfter(const AVFrame* frame, std::int64_t target) {
  std::int64_t time = frameTimestamp(frame);
  return time == AV_NOPTS_VALUE || time >= target;
}

// Decodes from the current read position until a frame at or after `target`;
// failing that, the last frame of the track. Null when no frame decodes.
Frame decodeFrameAt(AVFormatContext* input, VideoTrack& track, std::int64_t target) {
  Packet packet(ff().av_packet_alloc());
  Frame frame(ff().av_frame_alloc());
  Frame last(ff().av_frame_alloc());
  if (!packet || !frame || !last) {
    return nullptr;
  }
  bool haveLast = false;
  bool draining = false;
  while (true) {
    if (!draining) {
      int status = ff().av_read_frame(input, packet.get());
      if (status < 0) {
        // A read error ends the track like its end does: what decoded counts.
        draining = true;
        ff().avcodec_send_packet(track.decoder.get(), nullptr);
      } else {
        if (packet->stream_index == track.index) {
          // A damaged packet is skipped; the decoder picks up at the next one.
          ff().avcodec_send_packet(track.decoder.get(), packet.get());
        }
        ff().av_packet_unref(packet.get());
      }
    }
    while (true) {
      int status = ff().avcodec_receive_frame(track.decoder.get(), frame.get());
      if (status < 0 && draining) {
        return haveLast ? std::move(last) : nullptr;
      }
      if (status < 0) {
        break;
      }
      if (isAtOrAfter(frame.get(), target)) {
        return frame;
      }
      ff().av_frame_unref(last.get());
      ff().av_frame_move_ref(last.get(), frame.get());
      haveLast = true;
    }
  }
}

int colorspaceCoefficients(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:
      return SWS_CS_DEFAULT;
  }
}

// AV_PIX_FMT_RGB32 is native-endian 0xAARRGGBB, our layout.
foundation::Result<Image> toImage(const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  ScaleContext scaler(ff().sws_getContext(frame->width, frame->height, format, frame->width,
                                          frame->height, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr,
                                          nullptr, nullptr));
  if (!scaler) {
    return mediaError(MediaErrorCode::cannotDecode,
                      "The video frame's pixel format is not supported");
  }
  int* inverseTable = nullptr;
  int* table = nullptr;
  int sourceRange = 0;
  int destinationRange = 0;
  int brightness = 0;
  int contrast = 0;
  int saturation = 0;
  // Follow the frame's colour matrix and range rather than swscale's BT.601 guess.
  if (ff().sws_getColorspaceDetails(scaler.get(), &inverseTable, &sourceRange, &table,
                                    &destinationRange, &brightness, &contrast, &saturation) >= 0) {
    const int* coefficients = ff().sws_getCoefficients(colorspaceCoefficients(frame->colorspace));
    if (frame->color_range == AVCOL_RANGE_JPEG) {
      sourceRange = 1;
    }
    ff().sws_setColorspaceDetails(scaler.get(), coefficients, sourceRange, table, destinationRange,
                                  brightness, contrast, saturation);
  }

  // swscale writes whole blocks of 16 pixels, up to 60 bytes past a row's
  // end, so it converts into a frame with padded rows that is copied out.
  Frame converted(ff().av_frame_alloc());
  if (!converted) {
    return mediaError(MediaErrorCode::cannotDecode, "The video frame could not be converted");
  }
  converted->format = AV_PIX_FMT_RGB32;
  converted->width = frame->width;
  converted->height = frame->height;
  if (ff().av_frame_get_buffer(converted.get(), kRowAlignment) < 0 ||
      ff().sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                     converted->linesize) != frame->height) {
    return mediaError(MediaErrorCode::cannotDecode, "The video frame could not be converted");
  }
  Image image(frame->width, frame->height);
  ff().av_image_copy_plane(image.data(), image.stride(), converted->data[0], converted->linesize[0],
                           image.stride(), image.height());

  const AVPixFmtDescriptor* descriptor = ff().av_pix_fmt_desc_get(format);
  if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA)) {
    // Still images of a video are opaque, whatever the track carries.
    auto* word = reinterpret_cast<std::uint32_t*>(image.data());
    for (std::size_t i = 0, n = static_cast<std::size_t>(image.width()) * image.height(); i < n;
         ++i) {
      word[i] |= 0xFF000000u;
    }
  }
  return image;
}

}  // namespace

AssetImageGenerator::AssetImageGenerator(std::filesystem::path file) : file_(std::move(file)) {}

foundation::Result<Image> AssetImageGenerator::copyImage(MediaTime at) const {
  if (at.timescale <= 0 || at.value < 0) {
    return mediaError(MediaErrorCode::invalidTime, "The time is not a valid media time");
  }
  if (auto library = FFmpegLibrary::shared(); !library)
    return library.error();
  auto input = openInput(file_);
  if (!input) {
    return input.error();
  }
  auto track = openVideoTrack(input->get());
  if (!track) {
    return track.error();
  }
  AVStream* stream = (*input)->streams[track->index];
  const std::int64_t target = streamTimestamp(stream, at);
  // When the seek fails, decoding from the start still finds the frame.
  ff().av_seek_frame(input->get(), track->index, target, AVSEEK_FLAG_BACKWARD);
  Frame frame = decodeFrameAt(input->get(), *track, target);
  if (!frame) {
    // In a file cut short the key frame the index points to may be missing;
    // the last frame that is there is then the answer, as at the track's end.
    ff().avcodec_flush_buffers(track->decoder.get());
    if (ff().av_seek_frame(input->get(), track->index, streamTimestamp(stream, {}),
                           AVSEEK_FLAG_BACKWARD) >= 0) {
      frame = decodeFrameAt(input->get(), *track, target);
    }
  }
  if (!frame) {
    return mediaError(MediaErrorCode::noFrame,
                      "No frame could be decoded at " + secondsText(at.seconds()) + " s");
  }
  return toImage(frame.get());
}

}  // namespace media
