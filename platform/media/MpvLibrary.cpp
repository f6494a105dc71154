/*
 * Loads libmpv at run time into a table of function pointers. shared() opens the soname matching
 * the compiled headers once per process and keeps the outcome, success or error, for all later
 * callers. open() binds every symbol and returns the table only if all bindings succeeded.
 */
#include "platform/media/MpvLibrary.h"

#include <string>

#include "platform/foundation/Console.h"
#include "platform/foundation/SharedLibrary.h"

namespace media {

std::string MpvLibrary::soname() {
  // The major version sits in the high 16 bits of the header's version number, so version 2.1
  // (0x20001) gives "libmpv.so.2".
  return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

const foundation::Result<MpvLibrary>& MpvLibrary::shared() {
  // A function-local static is initialized once, even when the first calls come concurrently, so a
  // failure is logged once and never retried.
  static const foundation::Result<MpvLibrary> library = [] {
    foundation::Result<MpvLibrary> opened = open(soname());
    if (!opened)
      foundation::Console::log("Cannot play videos: " + opened.error().localizedDescription);
    return opened;
  }();
  return library;
}

foundation::Result<MpvLibrary> MpvLibrary::open(const std::string& name) {
  // Never closed: libmpv keeps threads and handlers of its own.
  auto library = foundation::SharedLibrary::open(name);
  if (!library)
    return library.error();
  MpvLibrary mpv{};
  library->bind(mpv.create, "mpv_create");
  library->bind(mpv.initialize, "mpv_initialize");
  library->bind(mpv.terminateDestroy, "mpv_terminate_destroy");
  library->bind(mpv.setOptionString, "mpv_set_option_string");
  library->bind(mpv.commandAsync, "mpv_command_async");
  library->bind(mpv.setProperty, "mpv_set_property");
  library->bind(mpv.setPropertyString, "mpv_set_property_string");
  library->bind(mpv.setPropertyAsync, "mpv_set_property_async");
  library->bind(mpv.getProperty, "mpv_get_property");
  library->bind(mpv.observeProperty, "mpv_observe_property");
  library->bind(mpv.waitEvent, "mpv_wait_event");
  library->bind(mpv.setWakeupCallback, "mpv_set_wakeup_callback");
  library->bind(mpv.renderContextCreate, "mpv_render_context_create");
  library->bind(mpv.renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
  library->bind(mpv.renderContextUpdate, "mpv_render_context_update");
  library->bind(mpv.renderContextRender, "mpv_render_context_render");
  library->bind(mpv.renderContextFree, "mpv_render_context_free");
  // Checked once after all binds: any failed lookup refuses the library instead of returning it
  // partly bound.
  if (foundation::Status bound = library->bindings(); !bound)
    return bound.error();
  return mpv;
}

}  // namespace media
