/*
 * Saving a video through the shared photo library should copy the file byte for byte into the
 * photos directory, giving a second copy of the same name a "-1" suffix. Sources that are missing,
 * are not a video, or are not a file should fail and leave nothing behind. Each save blocks on a
 * condition variable until the completion has run, and records the queue label it ran on. SetUp
 * points the library at a Photos directory under RECLIP_HOME through the environment, and reloads
 * settings before any save.
 */
#include "platform/media/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Settings.h"

namespace media {
namespace {

namespace fs = std::filesystem;

const fs::path video = fs::path(RECLIP_FIXTURES_DIR) / "media" / "testsrc2-320x240-30fps-2s.mp4";

// A file that cannot be opened reads as an empty string, so a missing copy fails the comparison
// instead of throwing.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  bool success = false;
  std::optional<foundation::Error> error;
  std::string queue;
};

// Saves `url` and waits for the completion.
Outcome save(const foundation::URL& url) {
  // The mutex guards `outcome`, which the completion writes on its own thread and this thread
  // reads.
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Outcome> outcome;
  PhotoLibrary::shared().performChanges(
      [url] { AssetChangeRequest::creationRequestForAssetFromVideo(url); },
      [&](bool success, std::optional<foundation::Error> error) {
        std::lock_guard lock(mutex);
        // The label is taken inside the completion, so it names the queue the library called back
        // on.
        outcome = Outcome{success, std::move(error), dispatch::Queue::currentLabel()};
        done.notify_one();
      });
  std::unique_lock lock(mutex);
  // The predicate covers a completion that notifies before this wait begins, and spurious wakeups.
  done.wait(lock, [&] { return outcome.has_value(); });
  return *outcome;
}

class PhotoLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    // RECLIP_HOME must be set by the test environment; a null from getenv here would not make a
    // valid path.
    photos = fs::path(std::getenv("RECLIP_HOME")) / "Photos";
    setenv("RECLIP_PHOTOS_DIR", photos.c_str(), 1);
    // Reloading makes the library read the RECLIP_PHOTOS_DIR just set, instead of a value cached
    // earlier.
    foundation::Settings::reload();
  }
  fs::path photos;
};

TEST_F(PhotoLibraryTest, CopiesEachVideoWholeUnderAFreeName) {
  const Outcome first = save(foundation::URL::fileURL(video));
  EXPECT_TRUE(first.success);
  EXPECT_FALSE(first.error.has_value());
  EXPECT_EQ(first.queue, "photos");
  EXPECT_TRUE(save(foundation::URL::fileURL(video)).success);

  const std::string original = readAll(video);
  EXPECT_EQ(readAll(photos / video.filename()), original);
  // The second save of the same name lands at stem plus "-1" with the extension kept.
  EXPECT_EQ(readAll(photos / (video.stem().string() + "-1.mp4")), original);
  // Exactly two entries, so the saves left no temporary or partial files beside the copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(photos), fs::directory_iterator()), 2);
}

TEST_F(PhotoLibraryTest, RefusesWhatIsNotAVideoFile) {
  const fs::path text = fs::path(std::getenv("RECLIP_HOME")) / "notes.mp4";
  std::ofstream(text) << "not a video";
  const foundation::URL sources[] = {
      foundation::URL::fileURL(fs::path(std::getenv("RECLIP_HOME")) / "missing.mp4"),
      foundation::URL::fileURL(text),
      *foundation::URL::fromString("https://www.google.com/"),
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.absoluteString());
    const Outcome outcome = save(source);
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.queue, "photos");
  }
  // This passes if the directory was never created or is still empty.
  EXPECT_FALSE(fs::exists(photos) && !fs::is_empty(photos));
}

}  // namespace
}  // namespace media
