#pragma once

#include <cairo.h>

#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/CairoHandles.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Geometry.h"

namespace render {

// Lays out, measures and draws attributed text with Pango. One engine serves
// the process (canvases and the text measurer share its fonts and its cache
// of recent layouts); it is safe to call from any thread. Layouts do not
// depend on the pixel scale, so text measured once fits at every scale.
class TextEngine {
 public:
  struct Style {
    ui::TextAlignment alignment = ui::TextAlignment::left;
    int numberOfLines = 0;  // 0: any
    ui::LineBreakMode lineBreak = ui::LineBreakMode::byWordWrapping;

    bool operator==(const Style&) const = default;
  };

  static TextEngine& shared();
  TextEngine();

  // Draws `text` into `box` (user space of `cr`, in points) as a label does:
  // wrapped to the box's width, at most the lines that fit the box and the
  // style allows, "…" where text is left over, centred vertically.
  void draw(cairo_t* cr, const ui::AttributedString& text, ui::Rect box, const Style& style);
  // The size of the text wrapped within `maxWidth` (0: unbounded) in at most
  // `numberOfLines` lines (0: any).
  ui::Size measure(const ui::AttributedString& text, double maxWidth, int numberOfLines);

 private:
  struct LayoutKey {
    ui::AttributedString text;
    double width = 0;      // 0: no wrapping
    double maxHeight = 0;  // 0: no limit
    Style style;

    bool operator==(const LayoutKey&) const = default;
  };
  // A thick underline bar in layout coordinates (points), drawn by us since
  // Pango has no underline thickness.
  struct UnderlineBar {
    ui::Rect rect;
    ui::Color color;
  };
  struct Layout {
    LayoutKey key;
    PangoLayoutPtr layout;
    ui::Size size;
    std::vector<UnderlineBar> bars;
  };
  // Byte ranges of thick underlines with the font and colour they use.
  struct ThickSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    ui::Font font;
    ui::Color color;
  };

  const Layout& layoutFor(const LayoutKey& key);
  Layout buildLayout(const LayoutKey& key);
  // Sets `shown` (the text, or its part before `cut` plus "…") with the runs'
  // attributes over what is kept of them.
  void setText(PangoLayout* layout, const std::string& shown,
               const std::vector<ui::AttributedString::Run>& runs, std::size_t cut);
  std::vector<UnderlineBar> underlineBars(PangoLayout* layout, const std::vector<ThickSpan>& spans);
  const PangoFontDescription* description(const ui::Font& font);

  std::mutex mutex_;
  PangoFontMapPtr fontMap_;
  PangoContextPtr context_;
  std::map<std::tuple<std::string, int, double>, PangoFontDescriptionPtr> descriptions_;
  std::list<Layout> recent_;  // most recent first
};

}  // namespace render
