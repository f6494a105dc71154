#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/coredata/ManagedObjectModel.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "tests/support/RawDatabase.h"

namespace {

using foundation::Date;
using foundation::URL;
using foundation::Value;
using testing::ElementsAre;
using testsupport::RawDatabase;

std::filesystem::path storePath() {
  return *foundation::AppContainer::applicationSupport() / "CoreData.sqlite";
}

// The app's data model, as it ships.
const std::filesystem::path shippedModel = RECLIP_RESOURCES_DIR "/CoreData";

// The shipped model with `line` in place of `declaration`.
std::string shippedModelWith(const std::string& declaration, const std::string& line) {
  const auto bytes = foundation::FileManager::contentsOf(shippedModel);
  std::string text(bytes->begin(), bytes->end());
  const auto at = text.find(declaration + "\n");
  EXPECT_NE(at, std::string::npos) << declaration;
  return text.replace(at, declaration.size() + 1, line);
}

class MigrationTest : public testing::Test {
 protected:
  // The resources are read from one folder for the life of the process: the
  // earlier build's model is put there for the earlier build, then the
  // shipped one for this build.
  void SetUp() override {
    std::filesystem::create_directories(resources_);
    setenv("RECLIP_RESOURCES", resources_.c_str(), 1);
    foundation::Bundle::reloadMain();
  }

  // Stores `count` reposts as an earlier build of the app whose model was
  // `model` did: every attribute of that model that the app writes. Then
  // ships the current model.
  void writeStoreOfEarlierModel(const std::string& model, int count) {
    std::ofstream(resources_ / "CoreData") << model;
    {
      coredata::PersistentContainer container("CoreData");
      container.loadPersistentStores(
          [](const auto&, const auto& error) { ASSERT_FALSE(error) << error->description(); });
      auto& context = container.viewContext();
      for (int i = 0; i < count; ++i) {
        auto record = context.insertNewObject("VideoModel");
        for (const auto& [key, value] : recordOf(i)) {
          if (record->entity().indexOf(key))
            record->setValue(value, key);
        }
      }
      ASSERT_TRUE(context.save());
    }
    std::filesystem::copy_file(shippedModel, resources_ / "CoreData",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // What the app stores for its repost `i`.
  static std::vector<std::pair<std::string, Value>> recordOf(int i) {
    const std::string number = std::to_string(i);
    return {
        {"videoName", "v" + number + ".mp4"},
        {"tiktok_url", *URL::fromString("https://www.tiktok.com/@a/video/" + number)},
        {"cover_image_data", foundation::Bytes{0xff, 0xd8, static_cast<std::uint8_t>(i)}},
        {"commentCount", std::int64_t{3}},
        {"likeCount", std::int64_t{2'000'000} + i},
        {"shareCount", std::int64_t{4}},
        {"viewCount", std::int64_t{5}},
        {"repostDate", Date(1710494813 + i).description()},
    };
  }

  const std::filesystem::path resources_ = foundation::AppContainer::root() / "resources";
};

// The library of a build whose model had no share count yet: every repost
// loads whole, the new column holds no value (so the count loads as 0), and
// the store is the current model's from then on.
TEST_F(MigrationTest, StoreOfAnEarlierModelLoadsEveryRepost) {
  writeStoreOfEarlierModel(shippedModelWith("  attribute shareCount integer16", ""), 3);

  store::fetchVideos();
  ASSERT_EQ(store::videos().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const store::Video& video = *store::videos()[i];
    EXPECT_EQ(video.videoName, "v" + std::to_string(i) + ".mp4");
    EXPECT_EQ(video.tiktok_url,
              URL::fromString("https://www.tiktok.com/@a/video/" + std::to_string(i)));
    EXPECT_EQ(video.cover_image_data,
              (foundation::Bytes{0xff, 0xd8, static_cast<std::uint8_t>(i)}));
    EXPECT_EQ(video.commentCount, 3);
    EXPECT_EQ(video.likeCount, 2'000'000 + i);
    EXPECT_EQ(video.viewCount, 5);
    EXPECT_EQ(video.shareCount, 0);
    EXPECT_EQ(video.repostDate, Date(1710494813 + i));
  }

  store::Video next;
  next.videoName = "next.mp4";
  next.shareCount = 7;
  store::saveVideo(next);
  RawDatabase raw(storePath());
  EXPECT_THAT(raw.column("SELECT quote(shareCount) FROM VideoModel ORDER BY Z_PK"),
              ElementsAre("NULL", "NULL", "NULL", "7"));
  const auto current = coredata::ManagedObjectModel::fromFile(shippedModel);
  ASSERT_TRUE(current);
  EXPECT_THAT(raw.column("SELECT Z_VALUE FROM Z_METADATA WHERE Z_KEY = 'versionHash'"),
              ElementsAre(current->versionHash()));
}

// An earlier model that kept the address as text, not as a URL: the same
// column type, yet no safe reading, so the app stops as for any store it
// cannot load, and the file keeps every byte.
TEST_F(MigrationTest, StoreWhoseAttributeChangedTypeStopsTheAppAndIsLeftUntouched) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child opens this very file
  writeStoreOfEarlierModel(
      shippedModelWith("  attribute tiktok_url uri", "  attribute tiktok_url string\n"), 0);
  {
    // The text the earlier build stored.
    RawDatabase(storePath())
        .exec("INSERT INTO VideoModel (videoName, tiktok_url) VALUES ('kept.mp4', 'https://x/1')");
  }
  const auto before = foundation::FileManager::contentsOf(storePath());
  ASSERT_TRUE(before);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        store::fetchVideos();
      },
      testing::ExitedWithCode(1),
      "Unresolved error Error Domain=NSCocoaErrorDomain Code=134100 \"The model used to open the "
      "store is incompatible with the one used to create the store.\"");
  EXPECT_EQ(*foundation::FileManager::contentsOf(storePath()), *before);
}

}  // namespace
