/*
 * Opens one model's SQLite store and keeps its rows in step with the model. `open` makes a new
 * file or validates an existing one, then reads the store's identifier and switches the journal to
 * WAL, in that order. An existing store is checked and migrated inside one write transaction: its
 * stored version hash must match the model or the part of the model it already holds, and the
 * missing tables and columns are then added. `fetch` reads one entity by a single SELECT, and
 * `save` writes inserts, updates and deletes in one transaction. Names go into the SQL text
 * quoted; values are always bound as numbered parameters.
 */
#include "platform/coredata/PersistentStore.h"

#include <algorithm>
#include <system_error>

#include "platform/foundation/UUID.h"

namespace coredata {
namespace {

// Another process holding the write lock should not stall the main thread long.
constexpr int busyTimeoutMilliseconds = 1000;

// Starts with "Z_", which the model refuses for entity names, so it never collides with an
// entity's table.
const char* const metadataTable = "Z_METADATA";
const char* const versionHashKey = "versionHash";
const char* const identifierKey = "identifier";

// Names are letters, digits and "_" (the model checks), so quoting is enough.
std::string quoted(const std::string& name) {
  // Embedded quotes are not escaped; the model's name rule is what keeps this sufficient.
  return "\"" + name + "\"";
}

// Booleans are kept as INTEGER, and dates as REAL, alongside the other numbers.
std::string columnType(AttributeType type) {
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
      return "INTEGER";
    case AttributeType::double_:
    case AttributeType::date:
      return "REAL";
    case AttributeType::string:
    case AttributeType::uri:
      return "TEXT";
    case AttributeType::binary:
      return "BLOB";
  }
  return "";
}

// Z_PK INTEGER PRIMARY KEY is SQLite's rowid alias, which is why `lastInsertRowID` gives an
// insert's key. For VideoModel { commentCount integer16, videoName string } this gives: CREATE
// TABLE IF NOT EXISTS "VideoModel" (Z_PK INTEGER PRIMARY KEY, "commentCount" INTEGER, "videoName"
// TEXT).
std::string createTableSQL(const EntityDescription& entity) {
  std::string sql =
      "CREATE TABLE IF NOT EXISTS " + quoted(entity.name()) + " (Z_PK INTEGER PRIMARY KEY";
  for (const auto& attribute : entity.attributes())
    sql += ", " + quoted(attribute.name) + " " + columnType(attribute.type);
  return sql + ")";
}

std::string columnList(const EntityDescription& entity) {
  std::string list;
  for (const auto& attribute : entity.attributes())
    list += (list.empty() ? "" : ", ") + quoted(attribute.name);
  return list;
}

// The parameters are numbered in attribute order to match `bindValues`; two attributes give INSERT
// INTO "VideoModel" ("commentCount", "videoName") VALUES (?1, ?2).
std::string insertSQL(const EntityDescription& entity) {
  std::string parameters;
  for (std::size_t i = 1; i <= entity.attributes().size(); ++i)
    parameters += (i == 1 ? "?" : ", ?") + std::to_string(i);
  return "INSERT INTO " + quoted(entity.name()) + " (" + columnList(entity) + ") VALUES (" +
         parameters + ")";
}

// The primary key is bound after the n attribute values, so two attributes give "... SET
// "commentCount" = ?1, "videoName" = ?2 WHERE Z_PK = ?3".
std::string updateSQL(const EntityDescription& entity) {
  std::string assignments;
  const auto& attributes = entity.attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i)
    assignments += (i ? ", " : "") + quoted(attributes[i].name) + " = ?" + std::to_string(i + 1);
  return "UPDATE " + quoted(entity.name()) + " SET " + assignments + " WHERE Z_PK = ?" +
         std::to_string(attributes.size() + 1);
}

// SQLite's extended result codes keep the primary code in the low 8 bits, so SQLITE_NOTADB is
// recognised whatever extension it carries.
int primaryCode(int rc) {
  return rc & 0xff;
}

}  // namespace

foundation::Result<std::unique_ptr<PersistentStore>> PersistentStore::open(
    const std::filesystem::path& path, std::shared_ptr<const ManagedObjectModel> model) {
  std::error_code ignored;
  // `symlink_status` does not follow links, so a link (even a dangling one) counts as a file that
  // is there and is never created through.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
  // Never SQLITE_OPEN_CREATE for a file that is there: a store that cannot
  // be read must stay exactly as it is.
  const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
  auto connection = SQLiteConnection::open(path, flags);
  if (!connection)
    return connection.error();
  (*connection)->setBusyTimeout(busyTimeoutMilliseconds);
  std::unique_ptr<PersistentStore> store(
      new PersistentStore(std::move(connection).value(), std::move(model)));
  // The WAL switch comes last, so a file refused by validation has had only reads. After `create`,
  // `readIdentifier` reads back the UUID just written.
  foundation::Status status = exists ? store->validateExisting() : store->create();
  if (status)
    status = store->readIdentifier();
  if (status)
    status = store->enableWriteAheadLog();
  if (!status)
    return status.error();
  return store;
}

// The metadata table, its two rows and every entity table are written in one IMMEDIATE
// transaction. A failure after BEGIN rolls back, so no half-made store remains.
foundation::Status PersistentStore::create() {
  const std::string sql = "BEGIN IMMEDIATE; CREATE TABLE " + std::string(metadataTable) +
                          " (Z_KEY TEXT PRIMARY KEY, Z_VALUE TEXT);";
  if (int rc = connection_->execute(sql.c_str()); rc != SQLITE_OK)
    return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store could not be made.",
                              rc);
  auto insert = connection_->prepare("INSERT INTO " + std::string(metadataTable) +
                                     " (Z_KEY, Z_VALUE) VALUES (?1, ?2)");
  if (!insert) {
    connection_->execute("ROLLBACK");
    return insert.error();
  }
  // A fresh UUID is made each time a store is created; this is the identifier that `identifier()`
  // later returns.
  const std::pair<const char*, std::string> entries[] = {
      {versionHashKey, model_->versionHash()}, {identifierKey, foundation::UUID().uuidString()}};
  for (const auto& [key, value] : entries) {
    insert->bind(1, key);
    insert->bind(2, value);
    if (int rc = insert->step(); rc != SQLITE_DONE) {
      connection_->execute("ROLLBACK");
      return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store could not be made.",
                                rc);
    }
    // Resetting lets the same prepared statement run again with the second pair's bindings.
    insert->reset();
  }
  foundation::Status tables = createMissingTables();
  if (!tables) {
    connection_->execute("ROLLBACK");
    return tables;
  }
  if (int rc = connection_->execute("COMMIT"); rc != SQLITE_OK) {
    connection_->execute("ROLLBACK");
    return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store could not be made.",
                              rc);
  }
  return {};
}

// Reads only, until the file is known to be this model's store or an
// earlier form of it.
foundation::Status PersistentStore::validateExisting() {
  // This is the first read of the file, where a non-database fails: SQLITE_NOTADB becomes
  // fileReadCorruptFile, and any other failure becomes fileReadUnknown.
  auto count = connection_->prepare("SELECT count(*) FROM sqlite_master");
  if (!count || count->step() != SQLITE_ROW) {
    const int rc = connection_->lastErrorCode();
    return primaryCode(rc) == SQLITE_NOTADB
               ? connection_->error(CoreDataErrorCode::fileReadCorruptFile,
                                    "The file is not a database.", rc)
               : connection_->error(CoreDataErrorCode::fileReadUnknown,
                                    "The store could not be read.", rc);
  }
  // A database with no schema objects at all holds nothing to lose, so it is made afresh like a
  // missing file.
  if (count->integerColumn(0) == 0)
    return create();

  // One transaction from the first read on: another process cannot migrate
  // the store under us, and a migration cut short leaves the store as it was.
  if (int rc = connection_->execute("BEGIN IMMEDIATE"); rc != SQLITE_OK)
    return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store could not be opened.",
                              rc);
  foundation::Status migrated = migrate();
  if (migrated) {
    if (int rc = connection_->execute("COMMIT"); rc != SQLITE_OK)
      migrated = migrationError(rc);
  }
  // The check is for a transaction still open, because some failures, a COMMIT among them, can
  // already have ended it.
  if (!migrated && connection_->inTransaction())
    connection_->execute("ROLLBACK");
  return migrated;
}

// A store fits the model when it was made by the model or by an earlier form
// of it that lacked some of its attributes or entities: the columns and
// tables the store has then describe that form exactly, and the hash it keeps
// is that form's. (A store of this model that lost a column by hand keeps
// this model's hash.) Anything else (a type changed, an attribute or entity
// the model lacks) has no safe reading and is refused.
foundation::Status PersistentStore::migrate() {
  // Yields nothing when the table, the row or the read is missing, and the store is then refused.
  const std::optional<std::string> storedHash = metadataValue(versionHashKey);
  auto held = heldEntities();
  if (!held)
    return held.error();
  // The second test accepts an earlier form of the model. For example, if the model has
  // commentCount and videoName but the store has only a videoName column and the hash of that
  // one-attribute model, the store passes, gains the commentCount column and then has its hash
  // rewritten.
  if (!storedHash || (*storedHash != model_->versionHash() &&
                      *storedHash != ManagedObjectModel::versionHashOf(*held))) {
    return coreDataError(CoreDataErrorCode::persistentStoreIncompatibleVersionHash,
                         "The model used to open the store is incompatible with the one used to "
                         "create the store.",
                         {{"NSFilePath", path().string()}});
  }
  // This runs even when the hashes already match, which restores a column that was lost by hand.
  for (const auto& statement : migrationSQL(*held)) {
    if (int rc = connection_->execute(statement.c_str()); rc != SQLITE_OK)
      return migrationError(rc);
  }
  // The hash already names this model, so the metadata is left untouched.
  if (*storedHash == model_->versionHash())
    return {};
  auto update = connection_->prepare("UPDATE " + std::string(metadataTable) +
                                     " SET Z_VALUE = ?1 WHERE Z_KEY = ?2");
  if (!update)
    return update.error();
  if (int rc = update->bind(1, model_->versionHash()); rc != SQLITE_OK)
    return migrationError(rc);
  if (int rc = update->bind(2, versionHashKey); rc != SQLITE_OK)
    return migrationError(rc);
  if (int rc = update->step(); rc != SQLITE_DONE)
    return migrationError(rc);
  return {};
}

// The part of the model the store has tables and columns for, their names
// matched as SQLite matches them. The pragma is asked as a statement: its
// table-valued form would be hidden by an entity of its name.
foundation::Result<PersistentStore::EntityList> PersistentStore::heldEntities() {
  // `table_info` of an absent table yields no rows, so that entity lacks Z_PK and is left out as
  // not held. Kept attributes carry the model's types and order, so their hash is the one the
  // earlier form would have had.
  EntityList held;
  for (const auto& entity : model_->entities()) {
    auto columns = connection_->prepare("PRAGMA main.table_info(" + quoted(entity->name()) + ")");
    if (!columns)
      return columns.error();
    std::vector<std::string> names;
    int rc;
    while ((rc = columns->step()) == SQLITE_ROW)
      names.push_back(columns->textColumn(1));
    if (rc != SQLITE_DONE)
      return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store could not be read.",
                                rc);
    auto has = [&](const std::string& name) {
      return std::any_of(names.begin(), names.end(), [&](const std::string& column) {
        // `sqlite3_stricmp` compares without regard to ASCII case, as SQLite does for column
        // names.
        return sqlite3_stricmp(column.c_str(), name.c_str()) == 0;
      });
    };
    if (!has("Z_PK"))
      continue;
    std::vector<AttributeDescription> attributes;
    for (const auto& attribute : entity->attributes()) {
      if (has(attribute.name))
        attributes.push_back(attribute);
    }
    // Uses the model's spelling of the name, not the column's, so the hash and `migrationSQL`'s
    // name match line up with the model.
    held.push_back(std::make_shared<EntityDescription>(entity->name(), std::move(attributes)));
  }
  return held;
}

// What makes the tables and columns of the model that `held` lacks.
std::vector<std::string> PersistentStore::migrationSQL(const EntityList& held) const {
  std::vector<std::string> statements;
  for (const auto& entity : model_->entities()) {
    const auto found = std::find_if(held.begin(), held.end(),
                                    [&](const auto& h) { return h->name() == entity->name(); });
    if (found == held.end()) {
      statements.push_back(createTableSQL(*entity));
      continue;
    }
    for (const auto& attribute : entity->attributes()) {
      if (!(*found)->indexOf(attribute.name))
        statements.push_back("ALTER TABLE " + quoted(entity->name()) + " ADD COLUMN " +
                             quoted(attribute.name) + " " + columnType(attribute.type));
    }
  }
  return statements;
}

// Called only for a new store, inside `create`'s transaction.
foundation::Status PersistentStore::createMissingTables() {
  for (const auto& entity : model_->entities()) {
    if (int rc = connection_->execute(createTableSQL(*entity).c_str()); rc != SQLITE_OK)
      return connection_->error(CoreDataErrorCode::fileReadUnknown,
                                "The store's tables could not be made.", rc);
  }
  return {};
}

// Every failure, from preparing through a missing row, comes back as nullopt, so callers cannot
// tell the causes apart.
std::optional<std::string> PersistentStore::metadataValue(const char* key) {
  auto select = connection_->prepare("SELECT Z_VALUE FROM " + std::string(metadataTable) +
                                     " WHERE Z_KEY = ?1");
  if (!select || select->bind(1, key) != SQLITE_OK || select->step() != SQLITE_ROW)
    return std::nullopt;
  return select->textColumn(0);
}

foundation::Status PersistentStore::readIdentifier() {
  auto identifier = metadataValue(identifierKey);
  if (!identifier)
    return connection_->error(CoreDataErrorCode::fileReadUnknown, "The store has no identifier.",
                              connection_->lastErrorCode());
  identifier_ = std::move(*identifier);
  return {};
}

foundation::Status PersistentStore::enableWriteAheadLog() {
  auto mode = connection_->prepare("PRAGMA journal_mode = WAL");
  if (!mode)
    return mode.error();
  if (int rc = mode->step(); rc != SQLITE_ROW || mode->textColumn(0) != "wal")
    return connection_->error(CoreDataErrorCode::fileReadUnknown,
                              "The store's journal could not be set up.", rc);
  if (int rc = connection_->execute("PRAGMA synchronous = FULL"); rc != SQLITE_OK)
    return connection_->error(CoreDataErrorCode::fileReadUnknown,
                              "The store's journal could not be set up.", rc);
  return {};
}

foundation::Result<std::vector<PersistentStore::Row>> PersistentStore::fetch(
    const EntityDescription& entity, const std::optional<Predicate>& predicate) {
  // Z_PK is column 0, so attribute i is read from column i + 1. With the predicate "videoName =
  // %@" this builds SELECT Z_PK, "commentCount", "videoName" FROM "VideoModel" WHERE "videoName"
  // IS ?1 ORDER BY Z_PK.
  std::string sql = "SELECT Z_PK";
  for (const auto& attribute : entity.attributes())
    sql += ", " + quoted(attribute.name);
  sql += " FROM " + quoted(entity.name());
  // IS rather than =: exact equality that also matches an absent value.
  if (predicate)
    sql += " WHERE " + quoted(predicate->key()) + " IS ?1";
  sql += " ORDER BY Z_PK";
  auto select = connection_->prepare(sql);
  if (!select)
    return select.error();
  if (predicate) {
    if (int rc = select->bind(1, predicate->value()); rc != SQLITE_OK)
      return connection_->error(CoreDataErrorCode::fileReadUnknown, "The fetch failed.", rc);
  }
  const auto& attributes = entity.attributes();
  std::vector<Row> rows;
  int rc;
  while ((rc = select->step()) == SQLITE_ROW) {
    Row& row = rows.emplace_back(Row{select->integerColumn(0), {}});
    row.values.reserve(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i)
      row.values.push_back(select->column(static_cast<int>(i + 1), attributes[i].type));
  }
  if (rc != SQLITE_DONE)
    return connection_->error(CoreDataErrorCode::fileReadUnknown, "The fetch failed.", rc);
  return rows;
}

foundation::Result<std::vector<std::int64_t>> PersistentStore::save(const Changes& changes) {
  // IMMEDIATE takes the write lock up front, waiting at most the busy timeout, so a save does not
  // fail midway on a lock held by another writer.
  if (int rc = connection_->execute("BEGIN IMMEDIATE"); rc != SQLITE_OK)
    return saveError(rc);
  std::vector<std::int64_t> newKeys;
  // `newKeys` is filled in the same order as `changes.inserts`.
  foundation::Status applied = applyChanges(changes, newKeys);
  if (applied) {
    if (int rc = connection_->execute("COMMIT"); rc != SQLITE_OK)
      applied = saveError(rc);
  }
  if (!applied) {
    if (connection_->inTransaction())
      connection_->execute("ROLLBACK");
    return applied.error();
  }
  return newKeys;
}

foundation::Status PersistentStore::applyChanges(const Changes& changes,
                                                 std::vector<std::int64_t>& newKeys) {
  // A failed prepare gives no code here, so it is reported as SQLITE_ERROR; a step must end with
  // SQLITE_DONE, because these statements return no rows.
  auto run = [this](const std::string& sql, auto bindAll) -> foundation::Status {
    auto statement = connection_->prepare(sql);
    if (!statement)
      return saveError(SQLITE_ERROR);
    if (int rc = bindAll(*statement); rc != SQLITE_OK)
      return saveError(rc);
    if (int rc = statement->step(); rc != SQLITE_DONE)
      return saveError(rc);
    return {};
  };
  auto bindValues = [](SQLiteStatement& statement, const std::vector<foundation::Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (int rc = statement.bind(static_cast<int>(i + 1), values[i]); rc != SQLITE_OK)
        return rc;
    }
    return SQLITE_OK;
  };
  // Inserts run first, then updates, then deletes; the first failure stops the rest and `save`
  // rolls everything back.
  for (const Insert& insert : changes.inserts) {
    foundation::Status done = run(insertSQL(*insert.entity), [&](SQLiteStatement& statement) {
      return bindValues(statement, *insert.values);
    });
    if (!done)
      return done;
    // The rowid of the insert that just ran, which is its Z_PK.
    newKeys.push_back(connection_->lastInsertRowID());
  }
  for (const Update& update : changes.updates) {
    foundation::Status done = run(updateSQL(*update.entity), [&](SQLiteStatement& statement) {
      const int rc = bindValues(statement, *update.values);
      return rc != SQLITE_OK
                 ? rc
                 : statement.bind(static_cast<int>(update.values->size() + 1), update.primaryKey);
    });
    if (!done)
      return done;
  }
  for (const Delete& removal : changes.deletes) {
    foundation::Status done =
        run("DELETE FROM " + quoted(removal.entity->name()) + " WHERE Z_PK = ?1",
            [&](SQLiteStatement& statement) { return statement.bind(1, removal.primaryKey); });
    if (!done)
      return done;
  }
  return {};
}

foundation::Error PersistentStore::migrationError(int rc) const {
  return connection_->error(CoreDataErrorCode::migration,
                            "An error occurred during persistent store migration.", rc);
}

foundation::Error PersistentStore::saveError(int rc) const {
  return connection_->error(CoreDataErrorCode::persistentStoreSave,
                            "An error occurred while saving.", rc);
}

}  // namespace coredata
