/*
 * Opens FFmpeg's four shared libraries on first use and fills an FFmpegLibrary with function
 * pointers looked up from each of them. shared() runs load() once for the process and keeps both
 * the filled struct and the outcome in function-local statics, so every later call returns the
 * same pointer or the same error. Each library has its own binder that resolves the symbols
 * belonging to it. load opens them in the order avutil, avcodec, avformat, swscale and stops at
 * the first one that fails to open or bind.
 */
#include "platform/media/FFmpegLibrary.h"

#include <string>
#include <tuple>

#include "platform/foundation/SharedLibrary.h"

namespace media {

namespace {

// Binds the avutil functions into `f`; whether every lookup succeeded is checked afterwards by
// load through bindings().
void bindUtil(foundation::SharedLibrary& library, FFmpegLibrary& f) {
  library.bind(f.av_dict_free, "av_dict_free");
  library.bind(f.av_dict_set, "av_dict_set");
  library.bind(f.av_frame_alloc, "av_frame_alloc");
  library.bind(f.av_frame_free, "av_frame_free");
  library.bind(f.av_frame_get_buffer, "av_frame_get_buffer");
  library.bind(f.av_frame_move_ref, "av_frame_move_ref");
  library.bind(f.av_frame_unref, "av_frame_unref");
  library.bind(f.av_image_copy_plane, "av_image_copy_plane");
  library.bind(f.av_log_set_level, "av_log_set_level");
  library.bind(f.av_pix_fmt_desc_get, "av_pix_fmt_desc_get");
  library.bind(f.av_rescale_q, "av_rescale_q");
  library.bind(f.av_strerror, "av_strerror");
}

void bindCodec(foundation::SharedLibrary& library, FFmpegLibrary& f) {
  library.bind(f.av_packet_alloc, "av_packet_alloc");
  library.bind(f.av_packet_free, "av_packet_free");
  library.bind(f.av_packet_unref, "av_packet_unref");
  library.bind(f.avcodec_alloc_context3, "avcodec_alloc_context3");
  library.bind(f.avcodec_flush_buffers, "avcodec_flush_buffers");
  library.bind(f.avcodec_free_context, "avcodec_free_context");
  library.bind(f.avcodec_open2, "avcodec_open2");
  library.bind(f.avcodec_parameters_to_context, "avcodec_parameters_to_context");
  library.bind(f.avcodec_receive_frame, "avcodec_receive_frame");
  library.bind(f.avcodec_send_packet, "avcodec_send_packet");
}

void bindFormat(foundation::SharedLibrary& library, FFmpegLibrary& f) {
  library.bind(f.av_find_best_stream, "av_find_best_stream");
  library.bind(f.av_read_frame, "av_read_frame");
  library.bind(f.av_seek_frame, "av_seek_frame");
  library.bind(f.avformat_close_input, "avformat_close_input");
  library.bind(f.avformat_find_stream_info, "avformat_find_stream_info");
  library.bind(f.avformat_open_input, "avformat_open_input");
}

void bindScale(foundation::SharedLibrary& library, FFmpegLibrary& f) {
  library.bind(f.sws_freeContext, "sws_freeContext");
  library.bind(f.sws_getCoefficients, "sws_getCoefficients");
  library.bind(f.sws_getColorspaceDetails, "sws_getColorspaceDetails");
  library.bind(f.sws_getContext, "sws_getContext");
  library.bind(f.sws_scale, "sws_scale");
  library.bind(f.sws_setColorspaceDetails, "sws_setColorspaceDetails");
}

foundation::Status load(FFmpegLibrary& f) {
  using Binder = void (*)(foundation::SharedLibrary&, FFmpegLibrary&);
  // Each soname is built from the major version of the headers compiled against, so the loaded
  // library matches the declarations the pointer types come from; avcodec, for instance, becomes
  // "lib" + "avcodec" + ".so." + LIBAVCODEC_VERSION_MAJOR.
  const std::tuple<const char*, int, Binder> libraries[] = {
      {"avutil", LIBAVUTIL_VERSION_MAJOR, bindUtil},
      {"avcodec", LIBAVCODEC_VERSION_MAJOR, bindCodec},
      {"avformat", LIBAVFORMAT_VERSION_MAJOR, bindFormat},
      {"swscale", LIBSWSCALE_VERSION_MAJOR, bindScale}};
  for (const auto& [name, major, bind] : libraries) {
    auto library =
        foundation::SharedLibrary::open("lib" + std::string(name) + ".so." + std::to_string(major));
    if (!library)
      return library.error();
    bind(*library, f);
    if (foundation::Status bound = library->bindings(); !bound)
      return bound;
  }
  // FFmpeg logs to stderr by default; our failures are reported as errors.
  f.av_log_set_level(AV_LOG_QUIET);
  return {};
}

}  // namespace

foundation::Result<const FFmpegLibrary*> FFmpegLibrary::shared() {
  static FFmpegLibrary library;
  // A function-local static is initialised once even when first calls race, so load never runs
  // twice and a failure is kept rather than retried.
  static const foundation::Status loaded = load(library);
  if (!loaded)
    return loaded.error();
  return &library;
}

}  // namespace media
