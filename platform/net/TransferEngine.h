#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef void CURLM;
typedef void CURL;

namespace net {

class Transfer;

// The session's transfer thread: libcurl's multi interface driven by
// `curl_multi_poll`, woken for new work, failing transfers that stall past
// their time-out. No busy loop: the thread sleeps until a socket, a libcurl
// timer, a stall deadline or a wake-up needs it.
class TransferEngine {
 public:
  TransferEngine();
  // Stops the thread; transfers still running end without their completion.
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Safe from any thread; carried out in the order asked for.
  void resume(std::shared_ptr<Transfer> transfer);
  void cancel(std::shared_ptr<Transfer> transfer);

 private:
  enum class Command { resume, cancel };
  void run();
  bool applyCommands();
  void start(const std::shared_ptr<Transfer>& transfer);
  void stop(const std::shared_ptr<Transfer>& transfer);
  void collectFinished();
  void failStalledTransfers();
  int pollTimeoutMilliseconds() const;
  void post(Command command, std::shared_ptr<Transfer> transfer);

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<Command, std::shared_ptr<Transfer>>> commands_;
  bool stopping_ = false;
  // Only on the thread below.
  std::map<CURL*, std::shared_ptr<Transfer>> running_;
  std::thread thread_;
};

}  // namespace net
