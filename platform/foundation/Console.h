#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The console: one line to standard output per call, whole even when several
// threads write at once.
class Console {
 public:
  static void log(std::string_view line);

  // While alive, also keeps every logged line, in order (for tests).
  class Recorder {
   public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> lines() const;

   private:
    friend class Console;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
  };
};

}  // namespace foundation
