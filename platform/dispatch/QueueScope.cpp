#include "platform/dispatch/QueueScope.h"

namespace dispatch {

namespace {
thread_local const std::string* currentLabel = nullptr;
}  // namespace

QueueScope::QueueScope(const std::string& label) : outer_(currentLabel) {
  currentLabel = &label;
}

QueueScope::~QueueScope() {
  currentLabel = outer_;
}

const std::string* QueueScope::current() {
  return currentLabel;
}

const std::string& QueueScope::mainLabel() {
  // Leaked: threads may still ask for it during static destruction.
  static const std::string* label = new std::string("main");
  return *label;
}

}  // namespace dispatch
