#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace foundation {

// A random (version 4) UUID.
class UUID {
 public:
  UUID();
  // 36 characters: upper-case hex digits in groups of 8-4-4-4-12 joined by "-".
  std::string uuidString() const;

 private:
  std::array<std::uint8_t, 16> bytes_;
};

}  // namespace foundation
