#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/ManagedObjectModel.h"
#include "platform/coredata/Predicate.h"
#include "platform/coredata/SQLiteConnection.h"

namespace coredata {

// A model's objects in one SQLite file: a table per entity (a column per
// attribute plus the primary key Z_PK) and the table Z_METADATA, which keeps
// the model's version hash and the store's identifier.
//
// A store made by an earlier form of the model, one that lacked some of its
// attributes or entities, is migrated when opened: the missing columns and
// tables are added, in one transaction, and hold no value in the rows already
// there. A file that is not a database, cannot be opened or belongs to
// another model is never written to. Saves run in WAL mode with
// synchronous=FULL: a save that returned is on disk, through a killed process
// and a power cut alike.
class PersistentStore {
 public:
  struct Row {
    std::int64_t primaryKey;
    std::vector<foundation::Value> values;  // in the entity's attribute order
  };
  struct Insert {
    const EntityDescription* entity;
    const std::vector<foundation::Value>* values;
  };
  struct Update {
    const EntityDescription* entity;
    std::int64_t primaryKey;
    const std::vector<foundation::Value>* values;
  };
  struct Delete {
    const EntityDescription* entity;
    std::int64_t primaryKey;
  };
  struct Changes {
    std::vector<Insert> inserts;
    std::vector<Update> updates;
    std::vector<Delete> deletes;
  };

  // Opens the store at `path`, making a new one when there is no file (or an
  // empty database, which holds nothing to lose).
  static foundation::Result<std::unique_ptr<PersistentStore>> open(
      const std::filesystem::path& path, std::shared_ptr<const ManagedObjectModel> model);

  // A UUID made when the store was created.
  const std::string& identifier() const { return identifier_; }
  const std::filesystem::path& path() const { return connection_->path(); }

  // The rows of `entity` (those matching `predicate`, when given) in primary
  // key order, read by one SELECT.
  foundation::Result<std::vector<Row>> fetch(const EntityDescription& entity,
                                             const std::optional<Predicate>& predicate);
  // Applies all `changes` as one transaction and gives the inserts' new
  // primary keys, in order; on failure the file is left as it was.
  foundation::Result<std::vector<std::int64_t>> save(const Changes& changes);

 private:
  PersistentStore(std::unique_ptr<SQLiteConnection> connection,
                  std::shared_ptr<const ManagedObjectModel> model)
      : connection_(std::move(connection)), model_(std::move(model)) {}

  using EntityList = std::vector<std::shared_ptr<const EntityDescription>>;

  foundation::Status create();
  foundation::Status validateExisting();
  foundation::Status migrate();
  foundation::Result<EntityList> heldEntities();
  std::vector<std::string> migrationSQL(const EntityList& held) const;
  foundation::Status createMissingTables();
  std::optional<std::string> metadataValue(const char* key);
  foundation::Status readIdentifier();
  foundation::Status enableWriteAheadLog();
  foundation::Status applyChanges(const Changes& changes, std::vector<std::int64_t>& newKeys);
  foundation::Error migrationError(int rc) const;
  foundation::Error saveError(int rc) const;

  std::unique_ptr<SQLiteConnection> connection_;
  std::shared_ptr<const ManagedObjectModel> model_;
  std::string identifier_;
};

}  // namespace coredata
