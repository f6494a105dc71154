#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

#include "platform/foundation/Result.h"

namespace media {

// The libmpv functions the player calls, resolved from the shared library at
// run time: only a preview that plays pays for loading libmpv and the many
// libraries it brings, not every start of the app.
struct MpvLibrary {
  // The soname of the libmpv whose headers this build was compiled against.
  static std::string soname();

  // libmpv, opened the first time anyone asks and kept open for the
  // process's life; or why it cannot be, logged on the console once.
  // Any thread.
  static const foundation::Result<MpvLibrary>& shared();

  // The library named `name`, with every function below resolved; an error
  // naming the library or the first function it lacks otherwise.
  static foundation::Result<MpvLibrary> open(const std::string& name);

  decltype(&mpv_create) create;
  decltype(&mpv_initialize) initialize;
  decltype(&mpv_terminate_destroy) terminateDestroy;
  decltype(&mpv_set_option_string) setOptionString;
  decltype(&mpv_command_async) commandAsync;
  decltype(&mpv_set_property) setProperty;
  decltype(&mpv_set_property_string) setPropertyString;
  decltype(&mpv_set_property_async) setPropertyAsync;
  decltype(&mpv_get_property) getProperty;
  decltype(&mpv_observe_property) observeProperty;
  decltype(&mpv_wait_event) waitEvent;
  decltype(&mpv_set_wakeup_callback) setWakeupCallback;
  decltype(&mpv_render_context_create) renderContextCreate;
  decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
  decltype(&mpv_render_context_update) renderContextUpdate;
  decltype(&mpv_render_context_render) renderContextRender;
  decltype(&mpv_render_context_free) renderContextFree;
};

}  // namespace media
