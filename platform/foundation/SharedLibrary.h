#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Result.h"

namespace foundation {

// A shared library opened while the app runs rather than at its start, for
// the heavy ones only some of its work needs: a launch then neither maps nor
// initialises them. It stays loaded for the life of the process, since
// threads it started may still run its code.
class SharedLibrary {
 public:
  // The library `soname` (such as "libmpv.so.2"); otherwise an error of
  // domain "NSCocoaErrorDomain", code 3587, whose text gives the loader's reason.
  static Result<SharedLibrary> open(const std::string& soname);

  const std::string& soname() const { return soname_; }

  // Points `function` at the library's symbol `name`, or leaves it null and
  // notes the name when the library has none.
  template <typename Function>
  void bind(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(address(name));
    if (function == nullptr && missing_.empty())
      missing_ = name;
  }
  // Whether `bind` found every symbol; the error names the first it did not.
  Status bindings() const;

 private:
  SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* address(const char* name) const;

  void* handle_;
  std::string soname_;
  std::string missing_;
};

}  // namespace foundation
