#pragma once

#include <memory>
#include <vector>

#include "store/Video.h"

namespace store {

// The process-wide ordered list of reposts that the home grid shows: empty at
// first use, never replaced. Main thread only.
std::vector<std::shared_ptr<Video>>& videos();

}  // namespace store
