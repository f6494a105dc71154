/*
 * Lays out attributed text with Pango, caches the layouts, and measures and draws them. `measure`
 * and `draw` take the mutex, then `layoutFor` looks up a key of text, width, height limit and
 * style in a recency list of at most `kRecentLayouts`. On a miss, `buildLayout` sets the text and
 * its attributes through `setText`, lays it out once in full to find its lines, and cuts it to the
 * lines allowed, ellipsizing the last. It also records thick underlines as bars that `draw` fills
 * itself. Font descriptions are made once per family, weight and size, and kept for the engine's
 * life.
 */
#include "platform/render/TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <optional>

namespace render {
namespace {

constexpr std::size_t kRecentLayouts = 128;
constexpr const char* kEllipsis = "\u2026";
// A thick underline is this many times the font's own underline thickness.
constexpr double kThickUnderlineFactor = 2;

// Points to Pango units, rounded to nearest: with PANGO_SCALE at 1024, 12.5 points give 12800.
int toPango(double points) {
  return static_cast<int>(points * PANGO_SCALE + 0.5);
}
double fromPango(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}
guint16 toPangoColor(double component) {
  // Clamped to [0, 1], then spread over 16 bits: 0.5 gives 32767.5 + 0.5, so 32768.
  return static_cast<guint16>(std::clamp(component, 0.0, 1.0) * 65535 + 0.5);
}

ui::Font defaultFont() {
  return ui::Font::systemFont(17);
}

// The part of the run [start, end) kept when the text is cut at `cut` and the
// ellipsis appended: a run reaching the cut also covers the ellipsis, so it
// looks like the text it ends.
std::optional<std::pair<std::size_t, std::size_t>> keptRange(std::size_t start, std::size_t end,
                                                             std::size_t cut,
                                                             std::size_t shownLength) {
  // Example: a run [10, 20) with the cut at 15 and the shown text 18 bytes long (15 plus the
  // 3-byte ellipsis) reaches the cut, so it becomes [10, 18). A run starting at 15 or later is
  // dropped. With no cut, both cut and the shown length equal the full size, so ranges pass
  // through unchanged.
  if (start >= cut)
    return std::nullopt;
  if (end >= cut)
    end = shownLength;
  // Zero-length runs, and runs ending before they start, are dropped here.
  if (start >= end)
    return std::nullopt;
  return std::make_pair(start, end);
}

void insert(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
  // Pango attribute indices are byte offsets into the UTF-8 text set on the layout.
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

struct LineInfo {
  int start = 0;   // byte index of the line's first character
  int bottom = 0;  // bottom of the line's logical box, Pango units
};

// The do-while records the first line before advancing, so the vector is never empty;
// `buildLayout` relies on this when it reads `lines[keep - 1]`.
std::vector<LineInfo> lineInfo(PangoLayout* layout) {
  std::vector<LineInfo> lines;
  PangoLayoutIterPtr iter(pango_layout_get_iter(layout));
  do {
    int top = 0;
    int bottom = 0;
    pango_layout_iter_get_line_yrange(iter.get(), &top, &bottom);
    lines.push_back({pango_layout_iter_get_line_readonly(iter.get())->start_index, bottom});
  } while (pango_layout_iter_next_line(iter.get()));
  return lines;
}

PangoAlignment pangoAlignment(ui::TextAlignment alignment) {
  switch (alignment) {
    case ui::TextAlignment::left:
      return PANGO_ALIGN_LEFT;
    case ui::TextAlignment::center:
      return PANGO_ALIGN_CENTER;
    case ui::TextAlignment::right:
      return PANGO_ALIGN_RIGHT;
  }
  // Reached only for a value outside the enum's named cases.
  return PANGO_ALIGN_LEFT;
}

}  // namespace

TextEngine& TextEngine::shared() {
  // A function-local static: built on the first call, with its initialization serialized by the
  // language.
  static TextEngine engine;
  return engine;
}

TextEngine::TextEngine()
    : fontMap_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(fontMap_.get())) {
  // Unhinted, unrounded metrics keep a layout the same at every pixel scale.
  CairoFontOptionsPtr options(cairo_font_options_create());
  // Without hinting, glyph outlines and metrics are not snapped to the pixel grid, so a width
  // measured in points holds at any scale.
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context_.get(), options.get());
  pango_context_set_round_glyph_positions(context_.get(), FALSE);
}

void TextEngine::draw(cairo_t* cr, const ui::AttributedString& text, ui::Rect box,
                      const Style& style) {
  if (text.empty())
    return;
  // Guards the layout list and the description map. The reference `layoutFor` returns is used only
  // while this lock is held, because another call could evict it.
  std::lock_guard lock(mutex_);
  // Negative box sizes clamp to 0, which the key reads as no wrapping and no height limit.
  const Layout& layout =
      layoutFor({text, std::max(box.width(), 0.0), std::max(box.height(), 0.0), style});
  // Centres the layout in the box: a 40-point box with a 30-point layout starts 5 points down. A
  // layout taller than the box starts above it.
  double top = box.origin.y + (box.height() - layout.size.height) / 2;
  cairo_save(cr);
  // Black is the colour for glyphs with no foreground attribute.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_move_to(cr, box.origin.x, top);
  pango_cairo_show_layout(cr, layout.layout.get());
  // Bars are in layout coordinates, so they are offset from the same origin as the layout.
  for (const UnderlineBar& bar : layout.bars) {
    cairo_set_source_rgba(cr, bar.color.red, bar.color.green, bar.color.blue, bar.color.alpha);
    cairo_rectangle(cr, box.origin.x + bar.rect.origin.x, top + bar.rect.origin.y, bar.rect.width(),
                    bar.rect.height());
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

ui::Size TextEngine::measure(const ui::AttributedString& text, double maxWidth, int numberOfLines) {
  if (text.empty())
    return {};
  std::lock_guard lock(mutex_);
  Style style;
  style.numberOfLines = numberOfLines;
  // Measuring passes no height limit, so only `numberOfLines` cuts the text.
  return layoutFor({text, std::max(maxWidth, 0.0), 0, style}).size;
}

const TextEngine::Layout& TextEngine::layoutFor(const LayoutKey& key) {
  // A linear scan that compares whole keys, text included, over at most `kRecentLayouts` entries.
  auto found = std::find_if(recent_.begin(), recent_.end(),
                            [&](const Layout& layout) { return layout.key == key; });
  if (found != recent_.end()) {
    recent_.splice(recent_.begin(), recent_, found);
  } else {
    // The newest layout goes to the front; one past the limit drops the least recently used from
    // the back.
    recent_.push_front(buildLayout(key));
    if (recent_.size() > kRecentLayouts)
      recent_.pop_back();
  }
  return recent_.front();
}

TextEngine::Layout TextEngine::buildLayout(const LayoutKey& key) {
  PangoLayoutPtr layout(pango_layout_new(context_.get()));
  // The default font applies to any text that no font run covers.
  pango_layout_set_font_description(layout.get(), description(defaultFont()));
  pango_layout_set_alignment(layout.get(), pangoAlignment(key.style.alignment));
  // Any mode other than char wrapping breaks at words, and falls back to characters for a word
  // longer than the line.
  pango_layout_set_wrap(layout.get(), key.style.lineBreak == ui::LineBreakMode::byCharWrapping
                                          ? PANGO_WRAP_CHAR
                                          : PANGO_WRAP_WORD_CHAR);
  // Width 0 leaves the layout unbounded, so lines break only at newlines.
  if (key.width > 0)
    pango_layout_set_width(layout.get(), toPango(key.width));

  const std::string& full = key.text.string();
  std::string shown = full;
  std::size_t cut = full.size();
  // A first pass over the whole text, to learn where each line starts and how deep it reaches.
  setText(layout.get(), shown, key.text.runs(), cut);

  std::vector<LineInfo> lines = lineInfo(layout.get());
  std::size_t keep = lines.size();
  if (key.style.numberOfLines > 0) {
    keep = std::min(keep, static_cast<std::size_t>(key.style.numberOfLines));
  }
  // Example: maxHeight 40 gives a limit of 40.5 points, 41472 units. Lines whose bottom lies
  // within that fit, and at least one line is kept even when none fits.
  if (key.maxHeight > 0) {
    // Half a point of slack, so a box sized to the text keeps its last line.
    int limit = toPango(key.maxHeight + 0.5);
    // Counting assumes line bottoms only grow from line to line, so the fitting lines are a
    // prefix.
    auto fitting = static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const LineInfo& line) { return line.bottom <= limit; }));
    keep = std::min(keep, std::max<std::size_t>(fitting, 1));
  }
  if (keep < lines.size()) {
    auto next = static_cast<std::size_t>(lines[keep].start);
    // The first dropped line starts a new paragraph when the byte before it is a newline.
    if (next > 0 && full[next - 1] == '\n') {
      // Pango drops whole paragraphs past the height without a mark; ending
      // the kept text with "…" lets it ellipsize the last line as within one.
      cut = next - 1;
      // Example: for "One\nTwo" keeping one line, `next` is 4 and `cut` is 3, so the shown text is
      // "One…".
      shown = full.substr(0, cut) + kEllipsis;
      setText(layout.get(), shown, key.text.runs(), cut);
    }
    // A positive height in Pango units, with end ellipsizing, makes Pango stop at the last kept
    // line and put the "…" there.
    pango_layout_set_height(layout.get(), lines[keep - 1].bottom);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }

  std::vector<ThickSpan> spans;
  for (const ui::AttributedString::Run& run : key.text.runs()) {
    if (run.attributes.underline != ui::UnderlineStyle::thick)
      continue;
    // Unlike `setText`, the full run length is passed. A run reaching the cut then spans the
    // ellipsis; one ending before the cut is unchanged.
    auto range = keptRange(run.start, run.start + run.length, cut, shown.size());
    if (!range)
      continue;
    spans.push_back({range->first, range->second, run.attributes.font.value_or(defaultFont()),
                     run.attributes.foregroundColor.value_or(ui::Color::black())});
  }

  PangoRectangle logical;
  // Logical extents, not ink, so the size follows the line boxes, whatever glyphs overhang them.
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  Layout result{key, std::move(layout), {fromPango(logical.width), fromPango(logical.height)}, {}};
  // Bars are computed last, on the final layout after truncation and relayout.
  result.bars = underlineBars(result.layout.get(), spans);
  return result;
}

void TextEngine::setText(PangoLayout* layout, const std::string& shown,
                         const std::vector<ui::AttributedString::Run>& runs, std::size_t cut) {
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
  PangoAttrListPtr list(pango_attr_list_new());
  for (const ui::AttributedString::Run& run : runs) {
    // The run's end is clipped to the cut first, so only a run reaching the cut is stretched over
    // the ellipsis.
    auto range = keptRange(run.start, std::min(run.start + run.length, cut), cut, shown.size());
    if (!range)
      continue;
    auto [start, end] = *range;
    const ui::AttributedString::Attributes& attributes = run.attributes;
    if (attributes.font) {
      insert(list.get(), pango_attr_font_desc_new(description(*attributes.font)), start, end);
    }
    if (attributes.foregroundColor) {
      const ui::Color& color = *attributes.foregroundColor;
      insert(list.get(),
             pango_attr_foreground_new(toPangoColor(color.red), toPangoColor(color.green),
                                       toPangoColor(color.blue)),
             start, end);
      // Pango's foreground attribute carries only RGB, so alpha is a separate attribute, added
      // only when the colour is translucent.
      if (color.alpha < 1) {
        insert(list.get(), pango_attr_foreground_alpha_new(toPangoColor(color.alpha)), start, end);
      }
    }
    // Only single underlines go to Pango; thick ones are drawn as bars by `draw`.
    if (attributes.underline == ui::UnderlineStyle::single) {
      insert(list.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
  }
  // The layout takes its own reference to the list, so the local handle can release it when it
  // goes out of scope.
  pango_layout_set_attributes(layout, list.get());
}

std::vector<TextEngine::UnderlineBar> TextEngine::underlineBars(
    PangoLayout* layout, const std::vector<ThickSpan>& spans) {
  std::vector<UnderlineBar> bars;
  if (spans.empty())
    return bars;
  // The text read back is the shown string, so span byte indices, which `keptRange` fitted to it,
  // match.
  const char* text = pango_layout_get_text(layout);
  PangoLayoutIterPtr iter(pango_layout_get_iter(layout));
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
    int baseline = pango_layout_iter_get_baseline(iter.get());
    auto lineStart = static_cast<std::size_t>(line->start_index);
    std::size_t lineEnd = lineStart + static_cast<std::size_t>(line->length);
    for (const ThickSpan& span : spans) {
      // Each span is clipped to this line's bytes, so a span across a wrap gives one bar per line.
      std::size_t start = std::max(span.start, lineStart);
      std::size_t end = std::min(span.end, lineEnd);
      if (start >= end)
        continue;
      int x0 = 0;
      int x1 = 0;
      pango_layout_line_index_to_x(line, static_cast<int>(start), FALSE, &x0);
      // Steps back to the start of the span's last character, possibly multi-byte. Its trailing
      // edge ends the bar, rather than the next character's leading edge, which may lie on another
      // line.
      const char* last = g_utf8_find_prev_char(text + start, text + end);
      pango_layout_line_index_to_x(line, static_cast<int>(last - text), TRUE, &x1);
      // Keeps the bar within the line's logical box.
      x1 = std::min(x1, logical.width);
      if (x1 <= x0)
        continue;

      // Metrics come from the span's own font, so each bar sits at that font's underline position
      // and thickness.
      PangoFontPtr font(pango_context_load_font(context_.get(), description(span.font)));
      if (!font)
        continue;
      PangoFontMetricsPtr metrics(pango_font_get_metrics(font.get(), nullptr));
      int position = pango_font_metrics_get_underline_position(metrics.get());
      int thickness = pango_font_metrics_get_underline_thickness(metrics.get());
      // Pango's underline position is measured upward from the baseline (usually negative), so
      // `baseline - position` lies below the baseline. `logical.x` adds the line's alignment
      // offset.
      bars.push_back({{fromPango(logical.x + x0), fromPango(baseline - position),
                       fromPango(x1 - x0), fromPango(thickness) * kThickUnderlineFactor},
                      span.color});
    }
  } while (pango_layout_iter_next_line(iter.get()));
  return bars;
}

const PangoFontDescription* TextEngine::description(const ui::Font& font) {
  // Keyed by family, weight and size. Map nodes never move, so the returned pointers stay valid
  // for the engine's life.
  auto key = std::make_tuple(font.family(), font.weight(), font.pointSize());
  auto found = descriptions_.find(key);
  if (found != descriptions_.end())
    return found->second.get();
  PangoFontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.family().c_str());
  pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(font.weight()));
  // An absolute size treats points as device units with no DPI conversion: 17 points become 17408
  // units.
  pango_font_description_set_absolute_size(description.get(), font.pointSize() * PANGO_SCALE);
  return descriptions_.emplace(key, std::move(description)).first->second.get();
}

}  // namespace render
