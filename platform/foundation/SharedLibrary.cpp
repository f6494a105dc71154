/*
 * Wraps `dlopen` and `dlsym`, turning failures into load errors that name the library.
 */
#include "platform/foundation/SharedLibrary.h"

#include <dlfcn.h>

namespace foundation {

namespace {

// NSExecutableLoadError: what a bundle whose code cannot be loaded reports.
constexpr int executableLoadError = 3587;

Error loadError(const std::string& soname, const std::string& reason) {
  return Error{"NSCocoaErrorDomain",
               executableLoadError,
               "The library “" + soname + "” couldn’t be loaded (" + reason + ").",
               {}};
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const std::string& soname) {
  // RTLD_NOW resolves the library's own symbols at open, so an unresolved one fails here instead
  // of at a later call.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return loadError(soname, reason ? reason : "unknown reason");
  }
  return SharedLibrary(handle, soname);
}

Status SharedLibrary::bindings() const {
  if (missing_.empty())
    return {};
  return loadError(soname_, "undefined symbol: " + missing_);
}

void* SharedLibrary::address(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace foundation
