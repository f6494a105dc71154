#pragma once

#include <string>

namespace dispatch {

// Marks the calling thread as running a queue's blocks for the scope's life;
// `Queue::currentLabel()` reads it. Scopes nest and restore the outer label.
class QueueScope {
 public:
  // `label` must outlive the scope.
  explicit QueueScope(const std::string& label);
  ~QueueScope();
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;

  // The innermost label on this thread, or null outside any queue.
  static const std::string* current();
  // "main", alive for the whole process.
  static const std::string& mainLabel();

 private:
  const std::string* outer_;
};

}  // namespace dispatch
