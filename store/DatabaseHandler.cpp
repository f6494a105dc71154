/*
 * Converts between in-memory Video objects and stored VideoModel records through one lazily
 * created persistent container. Every operation works on the container's view context. fetchVideos
 * turns records into Videos appended to the shared list, saveVideo writes one record's attributes
 * by key and saves, and deleteVideo removes records matching a name. Both directions use the same
 * attribute keys. The repost date is stored as text and read back through repostDateValue.
 */
#include "store/DatabaseHandler.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/Predicate.h"
#include "platform/foundation/Console.h"
#include "store/VideoModel.h"
#include "store/Videos.h"
#include "store/dateFromString.h"
#include "store/urlValue.h"

namespace store {
namespace {

// The managed-object class registration and every fetch request use this name, so they must stay
// equal.
const char* const entityName = "VideoModel";

using foundation::Console;
using foundation::Value;

std::unique_ptr<coredata::PersistentContainer> makeContainer() {
  auto container = std::make_unique<coredata::PersistentContainer>("CoreData");
  container->setManagedObjectClass<VideoModel>(entityName);
  // A failed load ends the process through this handler.
  container->loadPersistentStores(persistentStoreLoadHandler);
  return container;
}

// A number that is exactly an integer, else 0.
std::int64_t countValue(const Value& value) {
  // For example 3.0 gives 3, while 2.5 gives 0.
  return value.wholeNumber().value_or(0);
}

// The stored text is the date's standard description; older or foreign text
// gets the pattern converter's reading.
foundation::Date repostDateValue(const Value& value) {
  // A missing or non-text value is read as empty text.
  const std::string text = value.text() ? *value.text() : std::string();
  if (const auto date = foundation::Date::fromDescription(text))
    return *date;
  return dateFromString(text);
}

std::shared_ptr<Video> videoFrom(coredata::ManagedObject& record) {
  auto video = std::make_shared<Video>();
  // A missing or non-URL value yields the fallback address from urlValue, not an empty URL.
  video->tiktok_url = urlValue(record.value("tiktok_url"));
  // The cover is moved, not copied, out of a record no one else holds.
  Value cover = record.takeValue("cover_image_data");
  // A cover that is not bytes leaves the Video's cover empty.
  if (foundation::Bytes* bytes = cover.bytes())
    video->cover_image_data = std::move(*bytes);
  video->commentCount = countValue(record.value("commentCount"));
  video->likeCount = countValue(record.value("likeCount"));
  video->shareCount = countValue(record.value("shareCount"));
  video->viewCount = countValue(record.value("viewCount"));
  // A name that is not text leaves videoName empty.
  if (const std::string* name = record.value("videoName").text())
    video->videoName = *name;
  video->repostDate = repostDateValue(record.value("repostDate"));
  return video;
}

// What the console shows for one entry: an absent value as "nil", any other
// in its default text form.
std::string entryText(const Value& value) {
  return value.isNone() ? "nil" : value.description();
}

std::unique_ptr<coredata::PersistentContainer>& containerSlot() {
  // The container is kept in a resettable slot rather than a plain static, so
  // closePersistentContainer can drop it and the next persistentContainer call builds it again.
  static std::unique_ptr<coredata::PersistentContainer> container;
  return container;
}

}  // namespace

coredata::PersistentContainer& persistentContainer() {
  std::unique_ptr<coredata::PersistentContainer>& container = containerSlot();
  if (!container)
    container = makeContainer();
  return *container;
}

void closePersistentContainer() {
  containerSlot().reset();
}

void persistentStoreLoadHandler(const coredata::PersistentStoreDescription&,
                                const std::optional<foundation::Error>& error) {
  if (!error)
    return;
  Console::log("Unresolved error " + error->description() + ", " + error->userInfoDescription());
  std::exit(1);
}

void fetchVideos() {
  coredata::ManagedObjectContext& context = persistentContainer().viewContext();
  coredata::FetchRequest request(entityName);
  // Records come back with their attribute values loaded.
  request.setReturnsObjectsAsFaults(false);
  auto records = context.execute(request);
  if (!records) {
    Console::log("Error!");
    return;
  }
  auto& list = videos();
  // Existing entries are kept, and the new ones follow them.
  list.reserve(list.size() + records->size());
  for (auto& record : *records) {
    list.push_back(videoFrom(*record));
    // Each record's handle is released as soon as it is converted, so the records do not all stay
    // held until the loop ends.
    record.reset();
  }
}

bool saveVideo(const Video& video) {
  coredata::ManagedObjectContext& context = persistentContainer().viewContext();
  std::shared_ptr<coredata::ManagedObject> record = context.insertNewObject(entityName);
  // The keys match the ones videoFrom reads. The date goes in as its description text, which
  // repostDateValue reads back with Date::fromDescription. Because this is an unordered map, the
  // entries are logged and set in no fixed order.
  const std::unordered_map<std::string, Value> entries{
      {"videoName", video.videoName},
      {"tiktok_url", Value(video.tiktok_url)},
      {"cover_image_data", video.cover_image_data},
      {"commentCount", video.commentCount},
      {"likeCount", video.likeCount},
      {"shareCount", video.shareCount},
      {"viewCount", video.viewCount},
      {"repostDate", video.repostDate.description()},
  };
  for (const auto& [key, value] : entries) {
    Console::log(entryText(value) + " - " + key);
    record->setValue(value, key);
  }
  if (context.save()) {
    Console::log("Data Saved - Entity : " + record->description());
    return true;
  }
  Console::log("Can not save data");
  context.deleteObject(record);
  return false;
}

void deleteVideo(const Video& video) {
  coredata::ManagedObjectContext& context = persistentContainer().viewContext();
  coredata::FetchRequest request(entityName);
  // The name is passed to the predicate as an argument rather than spliced into the format text.
  request.setPredicate(coredata::Predicate("videoName = %@", {video.videoName}));
  auto records = context.execute(request);
  if (!records) {
    Console::log("Could not fetch " + records.error().description());
    return;
  }
  for (const auto& record : *records)
    context.deleteObject(record);
  // The save runs even when no record matched.
  if (foundation::Status saved = context.save(); saved)
    Console::log("TABLEVIEW-EDIT: saved!");
  else
    Console::log("Could not save " + saved.error().description() + ", " +
                 saved.error().userInfoDescription());
}

}  // namespace store
