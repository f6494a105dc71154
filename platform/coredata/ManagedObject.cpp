/*
 * Implements per-object value access. Each key becomes a slot index through the entity, and the
 * values live in a vector sized to the attribute count. Every write reports the object to its
 * owning context so the context can queue it for saving. The identity text uses the primary key
 * once the object is saved and the temporary identifier before.
 */
#include "platform/coredata/ManagedObject.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "platform/coredata/ManagedObjectContext.h"

namespace coredata {

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity,
                             std::weak_ptr<ManagedObjectContext> context)
    : entity_(std::move(entity)),
      context_(std::move(context)),
      values_(entity_->attributes().size()) {}

const foundation::Value& ManagedObject::value(const std::string& key) const {
  // The static none gives builds with asserts off a reference that outlives the call when the key
  // is unknown.
  static const foundation::Value none;
  const auto index = entity_->indexOf(key);
  assert(index && "ManagedObject::value: the key is not an attribute of the entity");
  return index ? values_[*index] : none;
}

void ManagedObject::setValue(foundation::Value value, const std::string& key) {
  const auto index = entity_->indexOf(key);
  assert(index && "ManagedObject::setValue: the key is not an attribute of the entity");
  if (!index)
    return;
  values_[*index] = std::move(value);
  // The context is held weakly. Once it is gone, or after a deleted object was saved, the new
  // value is kept but reported to no one.
  if (auto context = context_.lock())
    context->objectDidChange(shared_from_this());
}

foundation::Value ManagedObject::takeValue(const std::string& key) {
  const auto index = entity_->indexOf(key);
  assert(index && "ManagedObject::takeValue: the key is not an attribute of the entity");
  if (!index)
    return {};
  // use_count() counts the owning shared pointers. A count of 1 means the caller's pointer is the
  // only one, so no context list or other holder can see the emptied slot.
  if (weak_from_this().use_count() == 1)
    return std::exchange(values_[*index], foundation::Value());
  return values_[*index];
}

std::string ManagedObject::objectIDURI() const {
  if (primaryKey_)
    return "x-coredata://" + storeIdentifier_ + "/" + entity_->name() + "/p" +
           std::to_string(*primaryKey_);
  return "x-coredata:///" + entity_->name() + "/t" + temporaryIdentifier_;
}

std::string ManagedObject::description() const {
  foundation::Value::Table data;
  const auto& attributes = entity_->attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i)
    data[attributes[i].name] = values_[i].isNone() ? foundation::Value("nil") : values_[i];
  char address[32];
  // The address is formatted with %p, whose exact text depends on the platform.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + entity_->name() + ": " + address + "> (entity: " + entity_->name() + "; id: <" +
         objectIDURI() + ">; data: " + foundation::Value(std::move(data)).description() + ")";
}

}  // namespace coredata
