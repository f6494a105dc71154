#include "retrieval/isShareActive.h"

namespace retrieval {

// The launch overwrites this before any screen reads it.
std::atomic<bool> isShareActive{true};

}  // namespace retrieval
