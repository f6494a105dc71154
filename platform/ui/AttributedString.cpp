/*
 * Keeps text with non-overlapping runs of attributes, sorted by start. `setAttributes` cuts the
 * overlapped runs around a new one, and `withDefaults` builds on it to fill in unset fonts and
 * colours.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace ui {

AttributedString::AttributedString(std::string text)
    : AttributedString(std::move(text), Attributes{}) {}

AttributedString::AttributedString(std::string text, Attributes attributes)
    : text_(std::move(text)) {
  // Empty text gets no run, so a run never has length zero.
  if (!text_.empty())
    runs_.push_back(Run{0, text_.size(), std::move(attributes)});
}

void AttributedString::setAttributes(Attributes attributes, std::size_t start, std::size_t length) {
  start = std::min(start, text_.size());
  const std::size_t end = std::min(text_.size(), start + length);
  if (end <= start)
    return;
  // For text abcdef with run {0,6,A}, setting B at 2 for 2 keeps {0,2,A} and {4,2,A} and adds
  // {2,2,B}; sorting gives A, B, A. Runs wholly inside the range are dropped, and equal neighbours
  // are not merged.
  std::vector<Run> kept;
  for (const Run& run : runs_) {
    const std::size_t runEnd = run.start + run.length;
    if (run.start < start)
      kept.push_back(Run{run.start, std::min(runEnd, start) - run.start, run.attributes});
    if (runEnd > end)
      kept.push_back(
          Run{std::max(run.start, end), runEnd - std::max(run.start, end), run.attributes});
  }
  kept.push_back(Run{start, end - start, std::move(attributes)});
  std::sort(kept.begin(), kept.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  runs_ = std::move(kept);
}

AttributedString AttributedString::withDefaults(const Font& font, const Color& color) const {
  // The base run covers every byte with the defaults, so bytes that no run covered keep them.
  AttributedString filled(text_, Attributes{font, color, UnderlineStyle::none});
  for (const Run& run : runs_) {
    Attributes attributes = run.attributes;
    if (!attributes.font)
      attributes.font = font;
    if (!attributes.foregroundColor)
      attributes.foregroundColor = color;
    filled.setAttributes(std::move(attributes), run.start, run.length);
  }
  return filled;
}

}  // namespace ui
