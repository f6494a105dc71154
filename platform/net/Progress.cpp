/*
 * Divides completed bytes by total bytes, clamped to [0, 1]; a total at or below zero gives 0.
 */
#include "platform/net/Progress.h"

#include <algorithm>

namespace net {

double Progress::fractionCompleted() const {
  if (totalUnitCount <= 0)
    return 0.0;
  double fraction = static_cast<double>(completedUnitCount) / static_cast<double>(totalUnitCount);
  return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace net
