#include "platform/media/MpvLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/foundation/Console.h"
#include "platform/media/MediaError.h"

namespace media {
namespace {

// Fills `function` from `library`, or names the first symbol that was missing.
class Resolver {
 public:
  explicit Resolver(void* library) : library_(library) {}

  template <typename Function>
  void operator()(Function& function, const char* name) {
    void* symbol = dlsym(library_, name);
    if (symbol == nullptr && missing_.empty())
      missing_ = name;
    function = reinterpret_cast<Function>(symbol);
  }

  const std::string& missing() const { return missing_; }

 private:
  void* library_;
  std::string missing_;
};

}  // namespace

std::string MpvLibrary::soname() {
  return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

const foundation::Result<MpvLibrary>& MpvLibrary::shared() {
  static const foundation::Result<MpvLibrary> library = [] {
    foundation::Result<MpvLibrary> opened = open(soname());
    if (!opened)
      foundation::Console::log("Cannot play videos: " + opened.error().localizedDescription);
    return opened;
  }();
  return library;
}

foundation::Result<MpvLibrary> MpvLibrary::open(const std::string& name) {
  // Never closed once resolved: libmpv keeps threads and handlers of its own.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return mediaError(MediaErrorCode::cannotOpen, std::string("cannot load ") + dlerror());
  MpvLibrary mpv{};
  Resolver resolve(library);
  resolve(mpv.create, "mpv_create");
  resolve(mpv.initialize, "mpv_initialize");
  resolve(mpv.terminateDestroy, "mpv_terminate_destroy");
  resolve(mpv.setOptionString, "mpv_set_option_string");
  resolve(mpv.commandAsync, "mpv_command_async");
  resolve(mpv.setProperty, "mpv_set_property");
  resolve(mpv.setPropertyString, "mpv_set_property_string");
  resolve(mpv.setPropertyAsync, "mpv_set_property_async");
  resolve(mpv.getProperty, "mpv_get_property");
  resolve(mpv.observeProperty, "mpv_observe_property");
  resolve(mpv.waitEvent, "mpv_wait_event");
  resolve(mpv.setWakeupCallback, "mpv_set_wakeup_callback");
  resolve(mpv.renderContextCreate, "mpv_render_context_create");
  resolve(mpv.renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
  resolve(mpv.renderContextUpdate, "mpv_render_context_update");
  resolve(mpv.renderContextRender, "mpv_render_context_render");
  resolve(mpv.renderContextFree, "mpv_render_context_free");
  if (!resolve.missing().empty()) {
    dlclose(library);
    return mediaError(MediaErrorCode::cannotOpen, name + " has no " + resolve.missing());
  }
  return mpv;
}

}  // namespace media
