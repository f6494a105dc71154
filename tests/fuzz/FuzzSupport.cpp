/*
 * Helpers for fuzz targets: a check that aborts on failure, a byte-to-text view, and a per-process
 * scratch folder. The scratch folder is made on first use and removed at exit by a static's
 * destructor. freshFolder hands out numbered folders under inputs and wipes the earlier ones
 * first, so only the latest input's folder exists.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fuzzsupport {
namespace {

std::filesystem::path makeScratchRoot() {
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, error))
    base = std::filesystem::temp_directory_path();
  // mkdtemp rewrites the trailing six X's in place, so the string itself serves as the buffer.
  std::string pattern = (base / "reclip-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "home");
  setenv("RECLIP_HOME", (root / "home").c_str(), 1);
  return root;
}

struct ScratchRoot {
  std::filesystem::path path = makeScratchRoot();
  ~ScratchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

void require(bool holds, std::string_view what) {
  if (holds)
    return;
  // %.*s prints `what` without needing a terminating null.
  std::fprintf(stderr, "Invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

const std::filesystem::path& scratchRoot() {
  static const ScratchRoot root;
  return root.path;
}

std::filesystem::path freshFolder() {
  static unsigned long long next = 0;
  const std::filesystem::path folder = scratchRoot() / "inputs" / std::to_string(next++);
  std::error_code ignored;
  std::filesystem::remove_all(folder.parent_path(), ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace fuzzsupport
