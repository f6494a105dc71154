/*
 * Runs every resumed transfer on one background thread through a libcurl multi handle. resume and
 * cancel only queue a command under the mutex and wake the poll. The thread drains that queue,
 * drives libcurl, hands done handles to their Transfer, fails stalled ones, then sleeps in
 * curl_multi_poll. running_ maps each easy handle now in the multi handle to its Transfer, and the
 * loop uses it without the mutex. Setting stopping_ ends the loop at its next applyCommands.
 */
#include "platform/net/TransferEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "platform/net/Transfer.h"
#include "platform/net/URLError.h"

namespace net {
namespace {

// The longest sleep while transfers run, and while none does (a wake-up
// brings new work at once either way).
constexpr int kBusyPollMilliseconds = 1000;
constexpr int kIdlePollMilliseconds = 60'000;

}  // namespace

// Global init comes before the multi handle is made, and the thread starts last so run() finds
// multi_ already set.
TransferEngine::TransferEngine() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

TransferEngine::~TransferEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  // Joining from the engine's own thread would fail, so there the thread is detached instead.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
  for (auto& [handle, transfer] : running_)
    curl_multi_remove_handle(multi_, handle);
  running_.clear();
  curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

void TransferEngine::resume(std::shared_ptr<Transfer> transfer) {
  post(Command::resume, std::move(transfer));
}

void TransferEngine::cancel(std::shared_ptr<Transfer> transfer) {
  post(Command::cancel, std::move(transfer));
}

// curl_multi_wakeup makes a sleeping curl_multi_poll return at once, so the command is applied
// without waiting out the poll time-out.
void TransferEngine::post(Command command, std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    commands_.emplace_back(command, std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

// Commands are applied first in each pass, so a newly started handle is driven by the perform that
// follows.
void TransferEngine::run() {
  while (applyCommands()) {
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    collectFinished();
    failStalledTransfers();
    curl_multi_poll(multi_, nullptr, 0, pollTimeoutMilliseconds(), nullptr);
  }
}

// The whole queue is swapped out under the lock, so start and stop run without holding it, in the
// order posted; nothing is applied once stopping_ is set.
bool TransferEngine::applyCommands() {
  std::vector<std::pair<Command, std::shared_ptr<Transfer>>> commands;
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return false;
    commands.swap(commands_);
  }
  for (auto& [command, transfer] : commands) {
    if (command == Command::resume) {
      start(transfer);
    } else {
      stop(transfer);
    }
  }
  return true;
}

// Only a suspended transfer starts, so a second resume, or a resume after a cancel, does nothing;
// a begin error fails the transfer before libcurl sees it.
void TransferEngine::start(const std::shared_ptr<Transfer>& transfer) {
  if (transfer->state() != Transfer::State::suspended)
    return;
  if (auto error = transfer->begin()) {
    transfer->fail(*error);
    return;
  }
  curl_multi_add_handle(multi_, transfer->handle());
  running_.emplace(transfer->handle(), transfer);
}

// A running transfer is taken out of libcurl first; a still suspended one just fails with
// cancelled (-999).
void TransferEngine::stop(const std::shared_ptr<Transfer>& transfer) {
  if (transfer->state() == Transfer::State::finished)
    return;
  if (transfer->state() == Transfer::State::running) {
    curl_multi_remove_handle(multi_, transfer->handle());
    running_.erase(transfer->handle());
  }
  transfer->fail(URLError::make(URLError::cancelled, transfer->failingURL()));
}

// Handles missing from running_ are skipped. When finishOrFollow returns true, the same handle is
// added again and stays in running_.
void TransferEngine::collectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE)
      continue;
    CURL* handle = message->easy_handle;
    CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, handle);
    auto found = running_.find(handle);
    if (found == running_.end())
      continue;
    if (found->second->finishOrFollow(result)) {
      curl_multi_add_handle(multi_, handle);
    } else {
      running_.erase(found);
    }
  }
}

void TransferEngine::failStalledTransfers() {
  auto now = Transfer::Clock::now();
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->second->stallDeadline() > now) {
      ++it;
      continue;
    }
    // The pointer is moved out before erase, so the Transfer lives on while fail runs.
    auto transfer = std::move(it->second);
    curl_multi_remove_handle(multi_, it->first);
    it = running_.erase(it);
    transfer->fail(URLError::make(URLError::timedOut, transfer->failingURL()));
  }
}

// Idle: 60 s. Otherwise the poll waits for the least of libcurl's timer (1000 ms if none) and each
// time left to a stall deadline, rounded up and floored at 0, capped at 1000 ms. Example: libcurl
// wants 250 ms and a deadline is 80.2 ms off, so ceil gives 81 and the poll waits 81 ms.
int TransferEngine::pollTimeoutMilliseconds() const {
  long curlTimeout = -1;
  curl_multi_timeout(multi_, &curlTimeout);
  if (running_.empty())
    return kIdlePollMilliseconds;
  long timeout = curlTimeout < 0 ? kBusyPollMilliseconds : curlTimeout;
  auto now = Transfer::Clock::now();
  for (const auto& [handle, transfer] : running_) {
    auto untilStall =
        std::chrono::ceil<std::chrono::milliseconds>(transfer->stallDeadline() - now).count();
    timeout = std::min<long>(timeout, std::max<long>(untilStall, 0));
  }
  return static_cast<int>(std::min<long>(timeout, kBusyPollMilliseconds));
}

}  // namespace net
