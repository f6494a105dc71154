#pragma once

#include <optional>

#include "platform/coredata/PersistentContainer.h"
#include "platform/foundation/Error.h"
#include "store/Video.h"

namespace store {

// The process-wide container "CoreData", made and loaded at first use. A
// store that cannot be loaded stops the process (see persistentStoreLoadHandler).
coredata::PersistentContainer& persistentContainer();
// Closes the container; the next use makes and loads it again, from the
// container folder current then (a test case that starts in a fresh one).
void closePersistentContainer();

// On an error writes "Unresolved error <error>, <user info>" and ends the
// process with exit status 1; does nothing on success.
void persistentStoreLoadHandler(const coredata::PersistentStoreDescription& description,
                                const std::optional<foundation::Error>& error);

// The store operations: main thread only, failures reported on the console.

// Appends one new Video per stored record to `videos`, in store order.
void fetchVideos();
// Inserts a record made from `video` and saves the context; whether it is
// stored. A failed save takes its record back, so no later save stores it.
bool saveVideo(const Video& video);
// Deletes every record with `video`'s name and saves the context.
void deleteVideo(const Video& video);

}  // namespace store
