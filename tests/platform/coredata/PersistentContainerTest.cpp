#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>

#include "platform/coredata/PersistentContainer.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/RawDatabase.h"

namespace {

using coredata::FetchRequest;
using coredata::ManagedObject;
using coredata::PersistentContainer;
using coredata::Predicate;
using foundation::Value;

constexpr const char* clipModel =
    "entity Clip\n"
    "  attribute views integer16\n"
    "  attribute ratio double\n"
    "  attribute live boolean\n"
    "  attribute name string\n"
    "  attribute cover binary\n"
    "  attribute link uri\n"
    "  attribute made date\n";

using testsupport::RawDatabase;

class PersistentContainerTest : public testing::Test {
 protected:
  void SetUp() override {
    resources_ = foundation::AppContainer::root() / "resources";
    std::filesystem::create_directories(resources_);
    setenv("RECLIP_RESOURCES", resources_.c_str(), 1);
    foundation::Bundle::reloadMain();
    writeModel("Clips", clipModel);
  }

  void writeModel(const std::string& name, const std::string& text) {
    std::ofstream(resources_ / name) << text;
  }

  std::filesystem::path storePath(const std::string& name = "Clips") {
    return *foundation::AppContainer::applicationSupport() / (name + ".sqlite");
  }

  // A loaded container, or the load's error.
  std::unique_ptr<PersistentContainer> load(const std::string& name,
                                            std::optional<foundation::Error>* error = nullptr) {
    auto container = std::make_unique<PersistentContainer>(name);
    std::optional<foundation::Error> loadError;
    int calls = 0;
    container->loadPersistentStores([&](const coredata::PersistentStoreDescription& description,
                                        const std::optional<foundation::Error>& e) {
      ++calls;
      EXPECT_EQ(description.url, foundation::URL::fileURL(storePath(name)));
      loadError = e;
    });
    EXPECT_EQ(calls, 1);
    if (error)
      *error = loadError;
    else
      EXPECT_FALSE(loadError) << loadError->description() << " "
                              << loadError->userInfoDescription();
    return container;
  }

  std::vector<std::shared_ptr<ManagedObject>> fetchAll(PersistentContainer& container,
                                                       std::optional<Predicate> predicate = {}) {
    FetchRequest request("Clip");
    if (predicate)
      request.setPredicate(*predicate);
    auto objects = container.viewContext().execute(request);
    EXPECT_TRUE(objects) << objects.error().description();
    return objects ? *objects : std::vector<std::shared_ptr<ManagedObject>>{};
  }

  void insertClip(PersistentContainer& container, const std::string& name) {
    container.viewContext().insertNewObject("Clip")->setValue(name, "name");
  }

  std::vector<std::string> namesIn(PersistentContainer& container) {
    std::vector<std::string> names;
    for (const auto& object : fetchAll(container))
      names.push_back(object->value("name").text() ? *object->value("name").text() : "");
    return names;
  }

  std::filesystem::path resources_;
};

TEST_F(PersistentContainerTest, ValuesSurviveReopeningWithTheirKinds) {
  const auto link = *foundation::URL::fromString("https://example.com/v/1?a=b");
  {
    auto container = load("Clips");
    auto& context = container->viewContext();
    auto full = context.insertNewObject("Clip");
    // A 16-bit attribute keeps every 64-bit value it is given.
    full->setValue(std::numeric_limits<std::int64_t>::max(), "views");
    full->setValue(0.25, "ratio");
    full->setValue(true, "live");
    full->setValue("first", "name");
    full->setValue(foundation::Bytes{0, 1, 2, 255}, "cover");
    full->setValue(link, "link");
    full->setValue(foundation::Date(1710494813.5), "made");
    auto sparse = context.insertNewObject("Clip");
    sparse->setValue(std::int64_t{2'400'000}, "views");
    sparse->setValue(foundation::Bytes{}, "cover");
    EXPECT_TRUE(context.hasChanges());
    ASSERT_TRUE(context.save());
    EXPECT_FALSE(context.hasChanges());
  }
  auto container = load("Clips");
  auto objects = fetchAll(*container);
  ASSERT_EQ(objects.size(), 2u);
  const ManagedObject& full = *objects[0];
  EXPECT_EQ(full.value("views"), Value(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(full.value("ratio"), Value(0.25));
  EXPECT_EQ(full.value("live"), Value(true));
  EXPECT_EQ(full.value("name"), Value("first"));
  EXPECT_EQ(full.value("cover"), Value(foundation::Bytes{0, 1, 2, 255}));
  EXPECT_EQ(full.value("link"), Value(link));
  EXPECT_EQ(full.value("made"), Value(foundation::Date(1710494813.5)));
  const ManagedObject& sparse = *objects[1];
  EXPECT_EQ(sparse.value("views"), Value(std::int64_t{2'400'000}));
  EXPECT_EQ(sparse.value("cover"), Value(foundation::Bytes{}));  // empty, not absent
  EXPECT_TRUE(sparse.value("name").isNone());
  EXPECT_TRUE(sparse.value("link").isNone());
}

TEST_F(PersistentContainerTest, ValueOfTheWrongKindFailsValidationAndStaysPending) {
  auto container = load("Clips");
  auto& context = container->viewContext();
  auto object = context.insertNewObject("Clip");
  object->setValue("https://example.com/", "link");  // text, not a URL
  foundation::Status saved = context.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().domain, "NSCocoaErrorDomain");
  EXPECT_EQ(saved.error().code, 1550);
  EXPECT_EQ(saved.error().userInfo.at("NSValidationErrorKey"), Value("link"));
  EXPECT_EQ(RawDatabase(storePath()).column("SELECT count(*) FROM Clip"),
            std::vector<std::string>{"0"});

  object->setValue(*foundation::URL::fromString("https://example.com/"), "link");
  ASSERT_TRUE(context.save());
  EXPECT_EQ(RawDatabase(storePath()).column("SELECT count(*) FROM Clip"),
            std::vector<std::string>{"1"});
}

TEST_F(PersistentContainerTest, FailedSaveKeepsInsertsAndDeletesForTheNextSave) {
  auto container = load("Clips");
  auto& context = container->viewContext();
  insertClip(*container, "old");
  ASSERT_TRUE(context.save());

  RawDatabase other(storePath());
  other.exec("BEGIN EXCLUSIVE");
  insertClip(*container, "new");
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("old")})).at(0));
  foundation::Status saved = context.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, 134030);
  EXPECT_EQ(saved.error().userInfo.at("NSSQLiteErrorDomain"), Value(SQLITE_BUSY));
  EXPECT_EQ(saved.error().userInfo.at("NSFilePath"), Value(storePath().string()));
  EXPECT_TRUE(context.hasChanges());
  other.exec("ROLLBACK");

  ASSERT_TRUE(context.save());
  EXPECT_FALSE(context.hasChanges());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("new"));
}

TEST_F(PersistentContainerTest, ChangedFetchedObjectIsWrittenBack) {
  auto container = load("Clips");
  insertClip(*container, "before");
  ASSERT_TRUE(container->viewContext().save());
  fetchAll(*container).at(0)->setValue("after", "name");
  EXPECT_TRUE(container->viewContext().hasChanges());
  ASSERT_TRUE(container->viewContext().save());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("after"));
}

TEST_F(PersistentContainerTest, PredicateIsExactAndItsArgumentNeverSql) {
  auto container = load("Clips");
  for (const char* name : {"a.mp4", "A.mp4", "a.mp4", "a.mp4 ", "x' OR '1'='1"})
    insertClip(*container, name);
  ASSERT_TRUE(container->viewContext().save());
  const struct {
    const char* format;
    const char* argument;
    std::size_t matches;
  } cases[] = {
      {"name = %@", "a.mp4", 2},       {"name == %@", "A.mp4", 1},       {"name = %@", "a.MP4", 0},
      {"name = %@", "' OR '1'='1", 0}, {"name = %@", "x' OR '1'='1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetchAll(*container, Predicate(c.format, {Value(c.argument)})).size(), c.matches)
        << c.format << " " << c.argument;
  }
}

TEST_F(PersistentContainerTest, FetchSeesPendingInsertsAndNotPendingDeletes) {
  auto container = load("Clips");
  auto& context = container->viewContext();
  insertClip(*container, "stored");
  insertClip(*container, "gone");
  ASSERT_TRUE(context.save());
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("gone")})).at(0));
  insertClip(*container, "pending");
  EXPECT_THAT(namesIn(*container), testing::ElementsAre("stored", "pending"));
  // Deleting an object never saved just forgets it.
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("pending")})).at(0));
  ASSERT_TRUE(context.save());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("stored"));
}

TEST_F(PersistentContainerTest, DescriptionShowsEntityIdAndData) {
  auto container = load("Clips");
  auto object = container->viewContext().insertNewObject("Clip");
  object->setValue("My clip", "name");
  object->setValue(std::int64_t{3}, "views");
  EXPECT_THAT(object->description(),
              testing::MatchesRegex("<Clip: 0x[0-9a-f]+> \\(entity: Clip; "
                                    "id: <x-coredata:///Clip/t[0-9A-F-]+>.*"));
  ASSERT_TRUE(container->viewContext().save());
  EXPECT_THAT(object->description(),
              testing::MatchesRegex("<Clip: 0x[0-9a-f]+> \\(entity: Clip; id: "
                                    "<x-coredata://[0-9A-F-]{36}/Clip/p1>; data: \\{\n"
                                    "    cover = nil;\n"
                                    "    link = nil;\n"
                                    "    live = nil;\n"
                                    "    made = nil;\n"
                                    "    name = \"My clip\";\n"
                                    "    ratio = nil;\n"
                                    "    views = 3;\n"
                                    "\\}\\)"));
}

// Each store that cannot be loaded gives an error and keeps every byte.
TEST_F(PersistentContainerTest, UnloadableStoreFailsAndIsLeftUntouched) {
  const auto path = storePath();
  auto writeText = [&](const std::string& text) { std::ofstream(path) << text; };
  auto makeForeignDatabase = [&](const std::string& sql) {
    RawDatabase raw(path);
    raw.exec(sql);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    int code;
  } cases[] = {
      {"text", [&] { writeText("not a database, just text\n"); }, 259},
      {"truncated header", [&] { writeText(std::string("SQLite format 3\0", 16) + "xx"); }, 259},
      {"foreign database", [&] { makeForeignDatabase("CREATE TABLE notes (body TEXT)"); }, 134100},
      {"other model",
       [&] {
         writeModel("Older", "entity Clip\n  attribute views integer16\n");
         load("Older");
         std::filesystem::rename(storePath("Older"), path);
       },
       134100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    c.make();
    const auto before = foundation::FileManager::contentsOf(path);
    ASSERT_TRUE(before);
    std::optional<foundation::Error> error;
    auto container = load("Clips", &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code) << error->description();
    EXPECT_EQ(error->userInfo["NSFilePath"], Value(path.string()));
    EXPECT_EQ(*foundation::FileManager::contentsOf(path), *before);
    EXPECT_FALSE(container->viewContext().execute(FetchRequest("Clip")));
  }
}

TEST_F(PersistentContainerTest, StorePathThatIsAFolderFails) {
  std::filesystem::create_directories(storePath());
  std::optional<foundation::Error> error;
  load("Clips", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 256);
  EXPECT_TRUE(std::filesystem::is_directory(storePath()));
}

TEST_F(PersistentContainerTest, MissingOrBrokenModelFails) {
  writeModel("Broken", "entity Clip\n  attribute views int\n");
  std::optional<foundation::Error> error;
  load("Missing", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 4);
  load("Broken", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription, "Broken line 2: unknown attribute type \"int\"");
  EXPECT_FALSE(std::filesystem::exists(storePath("Broken")));
}

}  // namespace
