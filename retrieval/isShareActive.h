#pragma once

#include <atomic>

namespace retrieval {

// Whether the preview screen offers sharing, as the remote configuration says.
// Written at launch on the main thread and later from the remote client's
// activation callback, read on the main thread: an atomic, so the write
// reaches the reader without a race.
extern std::atomic<bool> isShareActive;

}  // namespace retrieval
