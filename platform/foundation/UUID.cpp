/*
 * Fills a UUID's 16 bytes from the kernel with getrandom, marks them as version 4, and formats
 * them as hex text.
 */
#include "platform/foundation/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace foundation {

UUID::UUID() {
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or fail with EINTR, so it is called again until
  // all 16 bytes are filled.
  while (filled < bytes_.size()) {
    const ssize_t got = getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      // Without the kernel's random source no identifier can be trusted unique.
      std::fprintf(stderr, "UUID: getrandom failed (errno %d)\n", errno);
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  // Setting the version and variant bits leaves 122 random bits.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::string UUID::uuidString() const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out += '-';
    out += hex[bytes_[i] >> 4];
    out += hex[bytes_[i] & 0x0F];
  }
  return out;
}

}  // namespace foundation
