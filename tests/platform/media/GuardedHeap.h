#pragma once

#include <cstddef>

namespace media {

// Linked into a test program, it replaces the global operator new and delete:
// every block gets a guard area after its end, filled with a known pattern.
// Writes made past a buffer by code that AddressSanitizer cannot see (the
// system's FFmpeg, libjpeg-turbo, libmpv) then show up in that guard.
class GuardedHeap {
 public:
  static constexpr std::size_t kGuardSize = 256;

  // How far past the end of the live block at `block` (the pointer operator new
  // returned) something wrote: 0 when its guard is untouched.
  static std::size_t bytesWrittenPast(const void* block);

  // The largest such distance among the blocks deleted so far.
  static std::size_t largestOverrunDeleted();
};

}  // namespace media
