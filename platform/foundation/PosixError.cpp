#include "platform/foundation/PosixError.h"

#include <cstring>

namespace foundation {

Error posixError(int code, const std::filesystem::path& path) {
  Error error;
  error.domain = "NSPOSIXErrorDomain";
  error.code = code;
  char buffer[256];
  // The GNU strerror_r returns the text, which may not be in `buffer`.
  error.localizedDescription = strerror_r(code, buffer, sizeof buffer);
  error.userInfo["NSFilePath"] = path.string();
  return error;
}

}  // namespace foundation
