#pragma once

#include <cstdint>

namespace net {

// How much of a transfer is done, in bytes; the total is -1 while unknown.
struct Progress {
  std::int64_t completedUnitCount = 0;
  std::int64_t totalUnitCount = -1;

  // completed / total in [0, 1]; 0 while the total is unknown or zero.
  double fractionCompleted() const;
};

}  // namespace net
