#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

// The text the user copied. The desktop backs the general pasteboard with
// the system clipboard; without a window it keeps the text in memory.
// Main thread only.
class Pasteboard {
 public:
  // Where the text lives.
  class Store {
   public:
    virtual ~Store() = default;
    // None when there is no text.
    virtual std::optional<std::string> text() const = 0;
    virtual void setText(const std::string& text) = 0;
  };

  static Pasteboard& general();

  // The text on the pasteboard now; none when it holds no text (or an empty one).
  std::optional<std::string> string() const;
  void setString(const std::string& text);

  // Installs `store` (the desktop's clipboard); null goes back to memory.
  void setStore(std::shared_ptr<Store> store);

 private:
  Pasteboard();

  std::shared_ptr<Store> store_;
};

}  // namespace ui
