#pragma once

#include <optional>
#include <string>

#include "platform/coredata/Predicate.h"

namespace coredata {

// Which objects of one entity to fetch: all, or those matching a predicate,
// in the store's order.
class FetchRequest {
 public:
  explicit FetchRequest(std::string entityName) : entityName_(std::move(entityName)) {}

  const std::string& entityName() const { return entityName_; }

  const std::optional<Predicate>& predicate() const { return predicate_; }
  void setPredicate(Predicate predicate) { predicate_ = std::move(predicate); }

  // Kept for the platform's interface: fetched objects always come with all
  // their values loaded by the one query.
  bool returnsObjectsAsFaults() const { return returnsObjectsAsFaults_; }
  void setReturnsObjectsAsFaults(bool faults) { returnsObjectsAsFaults_ = faults; }

 private:
  std::string entityName_;
  std::optional<Predicate> predicate_;
  bool returnsObjectsAsFaults_ = true;
};

}  // namespace coredata
