#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// An absolute point in time, in seconds since 1970-01-01 00:00:00 UTC.
class Date {
 public:
  Date() = default;
  explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}
  static Date now();

  double timeIntervalSince1970() const { return seconds_; }

  // The standard description in UTC, whole seconds: "2024-03-15 09:26:53 +0000".
  std::string description() const;
  // The inverse of `description()`; none for any other text.
  static std::optional<Date> fromDescription(std::string_view text);

  auto operator<=>(const Date& other) const = default;

 private:
  double seconds_ = 0;
};

}  // namespace foundation
