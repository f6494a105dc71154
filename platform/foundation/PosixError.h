#pragma once

#include <filesystem>

#include "platform/foundation/Error.h"

namespace foundation {

// The error for a failed system call: domain "NSPOSIXErrorDomain", the errno
// value as code, its text ("No space left on device") as description, and the
// file concerned under "NSFilePath".
Error posixError(int code, const std::filesystem::path& path);

}  // namespace foundation
