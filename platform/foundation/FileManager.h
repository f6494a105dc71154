#pragma once

#include <filesystem>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace foundation {

// Whole-file reads and writes that are whole or not at all.
class FileManager {
 public:
  static Result<Bytes> contentsOf(const std::filesystem::path& path);
  // Writes to a temporary file beside `path`, flushes it to disk and renames
  // it over `path`: a reader sees the old file or the new one, never a part.
  static Status writeAtomically(const Bytes& bytes, const std::filesystem::path& path);
  // Copies in chunks, never holding the whole file, with the same guarantee.
  static Status copyAtomically(const std::filesystem::path& from, const std::filesystem::path& to);
  // Gives the new name `to` the bytes of `from`, a file nobody writes to
  // again: a hard link when both lie on one file system, so nothing is copied
  // and `to` shares the flushed data; else `copyAtomically`. Either way `to`
  // appears whole or not at all, and an existing `to` is an error.
  static Status linkOrCopyAtomically(const std::filesystem::path& from,
                                     const std::filesystem::path& to);
  // The first of `directory/name`, `directory/stem-1.ext`, `directory/stem-2.ext`, ...
  // that does not exist yet, each cut to fit one file name (255 bytes, on a
  // UTF-8 character boundary, keeping the extension).
  static std::filesystem::path freeFileName(const std::filesystem::path& directory,
                                            const std::string& name);
};

}  // namespace foundation
