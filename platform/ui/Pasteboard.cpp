#include "platform/ui/Pasteboard.h"

#include <utility>

namespace ui {

namespace {

class MemoryStore final : public Pasteboard::Store {
 public:
  std::optional<std::string> text() const override { return text_; }
  void setText(const std::string& text) override { text_ = text; }

 private:
  std::optional<std::string> text_;
};

}  // namespace

Pasteboard::Pasteboard() : store_(std::make_shared<MemoryStore>()) {}

Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard;
  return pasteboard;
}

std::optional<std::string> Pasteboard::string() const {
  std::optional<std::string> text = store_->text();
  // The clipboard cannot tell an empty text from none; neither is a text to paste.
  if (text && text->empty())
    return std::nullopt;
  return text;
}

void Pasteboard::setString(const std::string& text) {
  store_->setText(text);
}

void Pasteboard::setStore(std::shared_ptr<Store> store) {
  store_ = store ? std::move(store) : std::make_shared<MemoryStore>();
}

}  // namespace ui
