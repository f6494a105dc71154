#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace ui {

enum class UnderlineStyle { none, single, thick };

// Text with runs of attributes. A run covers a byte range of the UTF-8 text;
// bytes no run covers take the drawing view's font and colour.
class AttributedString {
 public:
  struct Attributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    UnderlineStyle underline = UnderlineStyle::none;

    bool operator==(const Attributes&) const = default;
  };
  struct Run {
    std::size_t start = 0;  // byte offset into the text
    std::size_t length = 0;
    Attributes attributes;

    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text);
  AttributedString(std::string text, Attributes attributes);

  const std::string& string() const { return text_; }
  const std::vector<Run>& runs() const { return runs_; }
  bool empty() const { return text_.empty(); }

  // Sets `attributes` over the byte range, replacing those it overlaps.
  void setAttributes(Attributes attributes, std::size_t start, std::size_t length);
  // A copy whose uncovered bytes take `font` and `color`.
  AttributedString withDefaults(const Font& font, const Color& color) const;

  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace ui
