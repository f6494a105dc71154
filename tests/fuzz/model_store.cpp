// The model-file reader with the store on it. The input is a model file. A
// model that is accepted gives a store that opens, saves a row of every
// entity, fetches each back, and opens again on the same file.
#include <memory>

#include "platform/coredata/ManagedObjectModel.h"
#include "platform/coredata/PersistentStore.h"
#include "tests/fuzz/FuzzSupport.h"

using coredata::AttributeType;
using coredata::PersistentStore;
using foundation::Value;
using fuzzsupport::require;

namespace {

// One fixed sample per attribute type, so a row holding these values is told apart from an empty
// one. All integer widths share -7, which fits even integer16. A type the switch does not list
// falls through to an empty Value.
Value sampleOf(AttributeType type) {
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
      return std::int64_t{-7};
    case AttributeType::double_:
      return 0.25;
    case AttributeType::boolean:
      return true;
    case AttributeType::string:
      return "text";
    case AttributeType::binary:
      return foundation::Bytes{0, 0xFF, 7};
    case AttributeType::uri:
      return *foundation::URL::fromString("https://h.com/a?b=c");
    case AttributeType::date:
      return foundation::Date(1710494813.25);
  }
  return Value();
}

// Fetches each entity with no predicate and expects exactly the one row saved for it. rows must be
// in the same order as model.entities(), which is the order the caller builds it in.
void checkEveryEntityFetchesItsRow(PersistentStore& store,
                                   const coredata::ManagedObjectModel& model,
                                   const std::vector<std::vector<Value>>& rows) {
  for (std::size_t i = 0; i < model.entities().size(); ++i) {
    const auto fetched = store.fetch(*model.entities()[i], std::nullopt);
    require(fetched.ok(), "a saved entity fetches");
    require(fetched->size() == 1, "an entity fetches the one row saved");
    require(fetched->front().values == rows[i], "a row reads back the values saved");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = coredata::ManagedObjectModel::parse(fuzzsupport::textOf(data, size), "CoreData");
  // A model the reader refuses ends the run quietly: only accepted models must work end to end.
  if (!parsed)
    return 0;
  const auto model = std::make_shared<const coredata::ManagedObjectModel>(std::move(*parsed));
  const std::filesystem::path path = fuzzsupport::freshFolder() / "CoreData.sqlite";

  // One row per entity, in entity order. The inserts below point into rows, so rows must not grow
  // or shrink while changes is in use.
  std::vector<std::vector<Value>> rows;
  for (const auto& entity : model->entities()) {
    std::vector<Value> row;
    for (const auto& attribute : entity->attributes())
      row.push_back(sampleOf(attribute.type));
    rows.push_back(std::move(row));
  }
  {
    // This first store lives only inside the block, so it is gone before the same file is opened
    // again.
    auto store = PersistentStore::open(path, model);
    require(store.ok(), "an accepted model gives a store");
    PersistentStore::Changes changes;
    for (std::size_t i = 0; i < rows.size(); ++i)
      changes.inserts.push_back({model->entities()[i].get(), &rows[i]});
    const auto keys = (*store)->save(changes);
    require(keys.ok(), "a store of an accepted model saves a row of every entity");
    checkEveryEntityFetchesItsRow(**store, *model, rows);
  }
  // Opening the file a second time and fetching again shows the saved rows were written to the
  // file, not only held by the first store.
  auto reopened = PersistentStore::open(path, model);
  require(reopened.ok(), "a store opens again on its own model");
  checkEveryEntityFetchesItsRow(**reopened, *model, rows);
  return 0;
}
