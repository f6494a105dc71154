/*
 * Exercises PersistentContainer against real SQLite store files in the application-support folder.
 * It covers loading models by name, saving and fetching typed values, migrating stores written by
 * other models, and refusing stores that cannot be loaded. Before each test the fixture points
 * RECLIP_RESOURCES at a resources folder, reloads the main bundle and writes the default "Clips"
 * model there, so models written with writeModel are the ones a container finds. The helpers load
 * a container and check its single load callback, fetch Clip objects through the view context, and
 * build a store from another model before moving it to where the "Clips" store lives. RawDatabase
 * opens the same files directly to count rows, alter tables or hold locks outside the container.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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

// One attribute for each of seven types, so the round-trip and migration tests cover each of these
// kinds of column.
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
    // The variable has to be set before Bundle::reloadMain, so the reloaded bundle looks for
    // models in this test's resources folder.
    setenv("RECLIP_RESOURCES", resources_.c_str(), 1);
    foundation::Bundle::reloadMain();
    writeModel("Clips", clipModel);
  }

  void writeModel(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the model is on
    // disk before any load that follows.
    std::ofstream(resources_ / name) << text;
  }

  std::filesystem::path storePath(const std::string& name = "Clips") {
    // The store for a model named N is N.sqlite in the application-support folder, and load checks
    // that the callback reports exactly this URL.
    return *foundation::AppContainer::applicationSupport() / (name + ".sqlite");
  }

  // A loaded container, or the load's error.
  std::unique_ptr<PersistentContainer> load(const std::string& name,
                                            std::optional<foundation::Error>* error = nullptr) {
    auto container = std::make_unique<PersistentContainer>(name);
    std::optional<foundation::Error> loadError;
    int calls = 0;
    // The test needs the callback to run once before loadPersistentStores returns: the captured
    // locals are read right after the call, and calls must be 1.
    container->loadPersistentStores([&](const coredata::PersistentStoreDescription& description,
                                        const std::optional<foundation::Error>& e) {
      ++calls;
      EXPECT_EQ(description.url, foundation::URL::fileURL(storePath(name)));
      loadError = e;
    });
    EXPECT_EQ(calls, 1);
    // With an out-parameter the caller inspects the failure itself; without one, any load error
    // fails the test and shows its description and user info.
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
    // A failed fetch is reported and gives an empty list, so callers see no objects instead of
    // reading a missing result.
    auto objects = container.viewContext().execute(request);
    EXPECT_TRUE(objects) << objects.error().description();
    return objects ? *objects : std::vector<std::shared_ptr<ManagedObject>>{};
  }

  void insertClip(PersistentContainer& container, const std::string& name) {
    // The inserted object stays pending in the view context until the next save.
    container.viewContext().insertNewObject("Clip")->setValue(name, "name");
  }

  std::vector<std::string> namesIn(PersistentContainer& container) {
    std::vector<std::string> names;
    for (const auto& object : fetchAll(container))
      names.push_back(object->value("name").text() ? *object->value("name").text() : "");
    return names;
  }

  // A store written by the model `text`, with three clips, put where the
  // model "Clips" keeps its store.
  void writeStoreOfModel(const std::string& text) {
    // The store is saved under the name "Other" and then renamed, so the "Clips" container meets
    // an existing store that a different model wrote.
    writeModel("Other", text);
    {
      auto container = load("Other");
      // Clip i gets the name "clip i", views of i * 100000 (0, 100000, 200000) and the cover bytes
      // {i, 255}; from i = 1 the views exceed 16 bits, so reading them back also checks that the
      // integer16 column keeps wider values.
      for (std::uint8_t i = 0; i < 3; ++i) {
        auto clip = container->viewContext().insertNewObject("Clip");
        clip->setValue("clip " + std::to_string(i), "name");
        clip->setValue(std::int64_t{100'000} * i, "views");
        clip->setValue(foundation::Bytes{i, 255}, "cover");
      }
      // The inner scope destroys the container before its store file is moved.
      ASSERT_TRUE(container->viewContext().save());
    }
    std::filesystem::rename(storePath("Other"), storePath());
  }

  // The clips of writeStoreOfModel, as they read back.
  void expectTheThreeClips(PersistentContainer& container) {
    auto clips = fetchAll(container);
    ASSERT_EQ(clips.size(), 3u);
    // Indexing clips[i] relies on the fetch returning rows in the order they were inserted.
    for (std::uint8_t i = 0; i < 3; ++i) {
      EXPECT_EQ(clips[i]->value("name"), Value("clip " + std::to_string(i)));
      EXPECT_EQ(clips[i]->value("views"), Value(std::int64_t{100'000} * i));
      EXPECT_EQ(clips[i]->value("cover"), Value(foundation::Bytes{i, 255}));
    }
  }

  // Replaces the first occurrence of line with replacement; if line is absent the test fails and
  // shows it.
  static std::string withLine(std::string text, const std::string& line,
                              const std::string& replacement) {
    const auto at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return text.replace(at, line.size(), replacement);
  }

  std::filesystem::path resources_;
};

// A grown model opens the stores of its earlier forms, and a store that lost
// a column by hand: the missing columns and tables are added, holding no
// value in the rows already there, and every row keeps what it held.
TEST_F(PersistentContainerTest, StoreLackingColumnsOrTablesGainsThemAndKeepsEveryRow) {
  // The grown model adds a Tag entity, so each case also needs a whole table created, not just
  // columns.
  const std::string grown = std::string(clipModel) + "entity Tag\n  attribute label string\n";
  const struct {
    const char* what;
    std::function<void()> make;
    std::vector<const char*> added;
  } cases[] = {
      {"an earlier model",
       [&] {
         // Removing made and link gives the store of an earlier model that lacks both columns.
         writeStoreOfModel(withLine(withLine(clipModel, "  attribute made date\n", ""),
                                    "  attribute link uri\n", ""));
       },
       {"link", "made"}},
      {"a column dropped by hand",
       [&] {
         writeStoreOfModel(grown);
         // Drops a column and the Tag table directly in the file, leaving a store that was
         // shortened by hand rather than written by a model.
         RawDatabase(storePath()).exec("ALTER TABLE Clip DROP COLUMN ratio; DROP TABLE Tag");
       },
       {"ratio"}},
  };
  // The grown model replaces the default "Clips" model before any case loads it.
  writeModel("Clips", grown);
  const auto link = *foundation::URL::fromString("https://example.com/v/1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no store file, so the previous case's migrated store does not carry
    // over.
    std::filesystem::remove(storePath());
    c.make();
    {
      auto container = load("Clips");
      expectTheThreeClips(*container);
      // Columns added by the migration read as none in the rows written before it.
      for (const auto& clip : fetchAll(*container)) {
        for (const char* added : c.added)
          EXPECT_TRUE(clip->value(added).isNone()) << added;
      }
      // A new clip and a new tag then write to each added column and to the new table, so these
      // must be usable and not only present.
      auto& context = container->viewContext();
      auto fresh = context.insertNewObject("Clip");
      fresh->setValue(0.5, "ratio");
      fresh->setValue(link, "link");
      fresh->setValue(foundation::Date(1710494813), "made");
      context.insertNewObject("Tag")->setValue("new", "label");
      ASSERT_TRUE(context.save());
    }
    // Reopening reads the new clip back from disk as the fourth row, after the three original
    // ones.
    auto container = load("Clips");
    auto clips = fetchAll(*container);
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[3]->value("ratio"), Value(0.5));
    EXPECT_EQ(clips[3]->value("link"), Value(link));
    EXPECT_EQ(clips[3]->value("made"), Value(foundation::Date(1710494813)));
    auto tags = container->viewContext().execute(FetchRequest("Tag"));
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 1u);
    EXPECT_EQ(tags->at(0)->value("label"), Value("new"));
  }
}

// Names that are SQL's own words are only names, in a new store as in one
// that gains them.
TEST_F(PersistentContainerTest, NamesThatAreSqlWordsStoreTheirValues) {
  // The entity name and both attribute names are SQL or SQLite words; rowid is left out at first
  // and added later, so a new table and an added column must both treat these words as plain
  // names.
  const std::string model =
      "entity pragma_table_info\n  attribute select string\n  attribute rowid integer64\n";
  writeModel("Words", withLine(model, "  attribute rowid integer64\n", ""));
  {
    auto container = load("Words");
    container->viewContext().insertNewObject("pragma_table_info")->setValue("earlier", "select");
    ASSERT_TRUE(container->viewContext().save());
  }
  writeModel("Words", model);
  {
    auto container = load("Words");
    auto added = container->viewContext().insertNewObject("pragma_table_info");
    added->setValue("later", "select");
    added->setValue(std::int64_t{-1}, "rowid");
    ASSERT_TRUE(container->viewContext().save());
  }
  auto container = load("Words");
  auto rows = container->viewContext().execute(FetchRequest("pragma_table_info"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(rows->at(0)->value("select"), Value("earlier"));
  // The row saved before rowid existed reads none for it, so the attribute named rowid is not
  // SQLite's implicit row id.
  EXPECT_TRUE(rows->at(0)->value("rowid").isNone());
  EXPECT_EQ(rows->at(1)->value("select"), Value("later"));
  EXPECT_EQ(rows->at(1)->value("rowid"), Value(std::int64_t{-1}));
}

// The migration is one transaction: cut short by the disk mid-write (as by
// a killed process), it leaves the earlier store whole, to migrate next time.
TEST_F(PersistentContainerTest, MigrationCutShortLeavesTheEarlierStore) {
  // The store lacks the made column and the Tag table, so loading the full model has to migrate
  // it.
  writeStoreOfModel(withLine(clipModel, "  attribute made date\n", ""));
  writeModel("Clips", std::string(clipModel) + "entity Tag\n  attribute label string\n");
  // The file's bytes before the attempt, compared at the end to show the failed migration left the
  // main file unchanged.
  const auto before = foundation::FileManager::contentsOf(storePath());
  ASSERT_TRUE(before);
  {
    // Another reader keeps the log's index in place, so that the limit below
    // meets only the log's frames.
    RawDatabase reader(storePath());
    // The log frame size depends on the page size, so it is read from the store rather than
    // assumed.
    const auto pageSize = std::stoll(reader.column("PRAGMA page_size").at(0));
    ASSERT_THAT(reader.column("SELECT count(*) FROM Clip"), testing::ElementsAre("3"));
    // Room for the log's header and one frame: the migration writes more.
    const rlim_t logWithOneFrame = 32 + 24 + pageSize;
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of
    // killing the test process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered, and the original limits are kept so they can be put back.
    rlimit small = limit;
    small.rlim_cur = logWithOneFrame;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<foundation::Error> error;
    load("Clips", &error);
    // The limit is restored before any assertion, because a failing ASSERT returns early and would
    // leave later writes in this process limited.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 134110) << error->description();
    EXPECT_EQ(error->userInfo["NSFilePath"], Value(storePath().string()));
    // The open reader still counts three clips, so the interrupted migration was rolled back as a
    // whole.
    EXPECT_THAT(reader.column("SELECT count(*) FROM Clip"), testing::ElementsAre("3"));
  }
  // After the reader closes at the end of the scope, the main file is byte for byte what it was
  // before.
  EXPECT_EQ(*foundation::FileManager::contentsOf(storePath()), *before);
  // Without the limit the same load migrates the store: the clips survive and the newly added made
  // column reads none.
  auto container = load("Clips");
  expectTheThreeClips(*container);
  EXPECT_TRUE(fetchAll(*container).at(0)->value("made").isNone());
}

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
    // The half second checks that dates keep their fractional seconds.
    full->setValue(foundation::Date(1710494813.5), "made");
    // The sparse clip leaves most attributes unset, to check that unset values come back as none.
    auto sparse = context.insertNewObject("Clip");
    sparse->setValue(std::int64_t{2'400'000}, "views");
    sparse->setValue(foundation::Bytes{}, "cover");
    // hasChanges is true while inserts are pending and false after a successful save.
    EXPECT_TRUE(context.hasChanges());
    ASSERT_TRUE(context.save());
    EXPECT_FALSE(context.hasChanges());
  }
  auto container = load("Clips");
  auto objects = fetchAll(*container);
  ASSERT_EQ(objects.size(), 2u);
  // objects[0] is the first clip inserted, relying on fetch returning rows in insertion order.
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
  // Validation fails the whole save before anything reaches the store, as the raw row count of 0
  // shows, and the error's user info names the offending attribute.
  foundation::Status saved = context.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().domain, "NSCocoaErrorDomain");
  EXPECT_EQ(saved.error().code, 1550);
  EXPECT_EQ(saved.error().userInfo.at("NSValidationErrorKey"), Value("link"));
  EXPECT_EQ(RawDatabase(storePath()).column("SELECT count(*) FROM Clip"),
            std::vector<std::string>{"0"});

  // With the value corrected, the same pending object saves without being inserted again.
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
  // A second connection that holds an exclusive transaction makes the container find the database
  // busy when it saves.
  other.exec("BEGIN EXCLUSIVE");
  insertClip(*container, "new");
  // The delete targets the already saved "old" clip, so the failed save has to keep both a pending
  // insert and a pending delete.
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("old")})).at(0));
  foundation::Status saved = context.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, 134030);
  EXPECT_EQ(saved.error().userInfo.at("NSSQLiteErrorDomain"), Value(SQLITE_BUSY));
  EXPECT_EQ(saved.error().userInfo.at("NSFilePath"), Value(storePath().string()));
  // The failed save leaves its changes pending instead of discarding them.
  EXPECT_TRUE(context.hasChanges());
  // Ending the other transaction frees the lock, so the retried save writes both changes and only
  // "new" remains.
  other.exec("ROLLBACK");

  ASSERT_TRUE(context.save());
  EXPECT_FALSE(context.hasChanges());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("new"));
}

TEST_F(PersistentContainerTest, ChangedFetchedObjectIsWrittenBack) {
  auto container = load("Clips");
  insertClip(*container, "before");
  ASSERT_TRUE(container->viewContext().save());
  // Changing a fetched object marks the context as changed, and the next save updates its row
  // rather than adding another.
  fetchAll(*container).at(0)->setValue("after", "name");
  EXPECT_TRUE(container->viewContext().hasChanges());
  ASSERT_TRUE(container->viewContext().save());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("after"));
}

TEST_F(PersistentContainerTest, PredicateIsExactAndItsArgumentNeverSql) {
  auto container = load("Clips");
  // The names differ in letter case and in a trailing space, one holds SQL quoting, and "a.mp4"
  // appears twice.
  for (const char* name : {"a.mp4", "A.mp4", "a.mp4", "a.mp4 ", "x' OR '1'='1"})
    insertClip(*container, name);
  ASSERT_TRUE(container->viewContext().save());
  // "a.mp4" matches only its two exact copies, not "A.mp4" or "a.mp4 "; "=" and "==" behave alike;
  // and the quoted text matches only the row that holds it literally, never every row.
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
  // Deleting a saved object hides it from fetches before any save, while an unsaved insert already
  // shows up after the stored rows.
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("gone")})).at(0));
  insertClip(*container, "pending");
  EXPECT_THAT(namesIn(*container), testing::ElementsAre("stored", "pending"));
  // Deleting an object never saved just forgets it.
  context.deleteObject(fetchAll(*container, Predicate("name = %@", {Value("pending")})).at(0));
  // The pending insert was forgotten and the saved delete was applied, so only "stored" remains on
  // disk.
  ASSERT_TRUE(context.save());
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("stored"));
}

// A reader takes values out of what it fetched; objects a pending save holds
// (inserted or changed) keep theirs, so the save writes them whole.
TEST_F(PersistentContainerTest, TakenValuesLeaveWhatAPendingSaveWrites) {
  auto container = load("Clips");
  auto& context = container->viewContext();
  insertClip(*container, "stored");
  insertClip(*container, "changed");
  ASSERT_TRUE(context.save());
  fetchAll(*container, Predicate("name = %@", {Value("changed")})).at(0)->setValue("new", "name");
  insertClip(*container, "pending");

  std::vector<std::string> taken;
  for (auto& object : fetchAll(*container)) {
    const Value name = object->takeValue("name");
    taken.push_back(name.text() ? *name.text() : "");
    // A use count of 1 means only this fetch result holds the object, which is when takeValue is
    // expected to clear the value; objects the context also holds as inserted or changed keep
    // theirs.
    EXPECT_EQ(object->value("name").isNone(), object.use_count() == 1) << taken.back();
  }
  EXPECT_THAT(taken, testing::ElementsAre("stored", "changed", "pending"));
  ASSERT_TRUE(context.save());
  // The save still writes the changed and pending names in full, even though their values were
  // taken.
  EXPECT_THAT(namesIn(*load("Clips")), testing::ElementsAre("stored", "new", "pending"));
}

TEST_F(PersistentContainerTest, DescriptionShowsEntityIdAndData) {
  auto container = load("Clips");
  auto object = container->viewContext().insertNewObject("Clip");
  object->setValue("My clip", "name");
  object->setValue(std::int64_t{3}, "views");
  // Before saving, the object id is a temporary one: "t" followed by uppercase hex digits and
  // dashes.
  EXPECT_THAT(object->description(),
              testing::MatchesRegex("<Clip: 0x[0-9a-f]+> \\(entity: Clip; "
                                    "id: <x-coredata:///Clip/t[0-9A-F-]+>.*"));
  ASSERT_TRUE(container->viewContext().save());
  // After saving, the id carries a 36-character store identifier and p1 for the first row, and the
  // data lists every attribute alphabetically, with nil for the unset ones.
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
  // Creates a valid SQLite database holding an unrelated table rather than any model's store.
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
      // What no earlier form of the model explains: a migration would lose
      // or misread values.
      {"an attribute's column type changed",
       [&] { writeStoreOfModel(withLine(clipModel, "ratio double", "ratio string")); }, 134100},
      {"an attribute's type changed, not its column's",
       [&] { writeStoreOfModel(withLine(clipModel, "link uri", "link string")); }, 134100},
      {"a newer model",
       [&] { writeStoreOfModel(std::string(clipModel) + "  attribute extra string\n"); }, 134100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    c.make();
    // The bytes before loading, compared after the failed load to show nothing was written to the
    // file.
    const auto before = foundation::FileManager::contentsOf(path);
    ASSERT_TRUE(before);
    std::optional<foundation::Error> error;
    auto container = load("Clips", &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code) << error->description();
    EXPECT_EQ(error->userInfo["NSFilePath"], Value(path.string()));
    EXPECT_EQ(*foundation::FileManager::contentsOf(path), *before);
    // After a failed load, fetching from the view context fails instead of reading an empty store.
    EXPECT_FALSE(container->viewContext().execute(FetchRequest("Clip")));
  }
}

TEST_F(PersistentContainerTest, StorePathThatIsAFolderFails) {
  // A folder at the store path makes loading fail with its own code, and the folder is left in
  // place.
  std::filesystem::create_directories(storePath());
  std::optional<foundation::Error> error;
  load("Clips", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 256);
  EXPECT_TRUE(std::filesystem::is_directory(storePath()));
}

TEST_F(PersistentContainerTest, MissingOrBrokenModelFails) {
  // The unknown type makes parsing fail, with the model's name and line in the message.
  writeModel("Broken", "entity Clip\n  attribute views int\n");
  std::optional<foundation::Error> error;
  // A model name with no file in resources fails with a code of its own.
  load("Missing", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 4);
  load("Broken", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription, "Broken line 2: unknown attribute type \"int\"");
  // A model that fails to parse never creates a store file.
  EXPECT_FALSE(std::filesystem::exists(storePath("Broken")));
}

}  // namespace
