#pragma once

#include <memory>

namespace net {

class Transfer;
class TransferEngine;

// One request of a `URLSession`. It does nothing until `resume()`; once
// resumed it runs to its end even when this handle is released. `cancel()`
// ends it with the cancelled error (-999) unless it has already ended. The
// completion runs at most once.
class URLSessionTask {
 public:
  URLSessionTask(std::shared_ptr<Transfer> transfer, std::weak_ptr<TransferEngine> engine);
  virtual ~URLSessionTask();
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  void resume();
  void cancel();

 private:
  std::shared_ptr<Transfer> transfer_;
  std::weak_ptr<TransferEngine> engine_;
};

}  // namespace net
