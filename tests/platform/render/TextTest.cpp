/*
 * Checks text drawn by Label against rendered pixels: ink stays inside the label for each
 * alignment, line limits and truncation hold, underline styles and per-run colours show, and the
 * installed TextMeasurer measures with the real font. labelScreen places one label on a white 300
 * x 200 root. The static helpers classify pixels as ink by luminance and compare frames row by
 * row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/support/render/RenderFixture.h"

namespace rendertest {
namespace {

// Lato 18 is the label font in labelScreen and the font measured in the measurer test.
const ui::Font kFont("Lato", 400, 18);

class TextTest : public RenderTest {
 protected:
  std::shared_ptr<ui::View> labelScreen(ui::Rect frame, ui::AttributedString text, int lines,
                                        ui::TextAlignment alignment = ui::TextAlignment::left) {
    auto root = whiteRoot(300, 200);
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(kFont);
    label->setAttributedText(std::move(text));
    label->setNumberOfLines(lines);
    label->setTextAlignment(alignment);
    root->addSubview(label);
    return root;
  }
  // Only pixels darker than luminance 200 count, so faint antialiased fringes do not join the
  // bands of two lines.
  static bool isInk(Pixel pixel) { return pixel.luminance() < 200; }
  // The bands of rows holding ink: one per drawn line of text.
  static int inkBands(const Frame& frame) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < frame.height(); ++y) {
      bool ink = false;
      for (int x = 0; x < frame.width() && !ink; ++x)
        ink = isInk(frame.at(x, y));
      // A band starts only at an inked row after a row without ink, so lines whose ink touches
      // vertically count as one.
      if (ink && !inBand)
        ++bands;
      inBand = ink;
    }
    return bands;
  }
  static int rowsWhereFramesDiffer(const Frame& a, const Frame& b) {
    int rows = 0;
    for (int y = 0; y < a.height(); ++y) {
      bool differs = false;
      for (int x = 0; x < a.width() && !differs; ++x)
        differs = !(a.at(x, y) == b.at(x, y));
      rows += differs ? 1 : 0;
    }
    return rows;
  }
};

TEST_F(TextTest, TextLandsInsideItsLabel) {
  const ui::Rect labelFrame{40, 60, 200, 50};
  for (auto alignment :
       {ui::TextAlignment::left, ui::TextAlignment::center, ui::TextAlignment::right}) {
    Frame frame =
        render(*labelScreen(labelFrame, ui::AttributedString("Paste video link"), 1, alignment));
    int inside = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        // Any pixel not near white counts as ink and must lie inside the label frame.
        if (frame.at(x, y).near(ui::Color::white()))
          continue;
        ASSERT_TRUE(labelFrame.contains({x + 0.5, y + 0.5})) << "ink at " << x << "," << y;
        ++inside;
      }
    }
    // More than 100 inked pixels show the text was actually drawn.
    EXPECT_GT(inside, 100);
  }
}

TEST_F(TextTest, LabelKeepsItsLinesAndTruncatesTheRest) {
  const ui::Rect tall{20, 20, 150, 160};
  // No descenders, so rows of white stay between the lines.
  const std::string words = "one two three four five six seven nine ten eleven";
  EXPECT_EQ(inkBands(render(*labelScreen(tall, ui::AttributedString(words), 2))), 2);
  // A line count of 0 imposes no limit, so the words wrap to more than 2 lines in the 160 point
  // high box.
  EXPECT_GT(inkBands(render(*labelScreen(tall, ui::AttributedString(words), 0))), 2);
  // A box one line high keeps one line whatever the label allows.
  EXPECT_EQ(inkBands(render(*labelScreen({20, 20, 150, 24}, ui::AttributedString(words), 0))), 1);

  // Lines cut at a paragraph end still show that text was left out.
  Frame cut = render(*labelScreen(tall, ui::AttributedString("One\nTwo\nThree"), 2));
  // The reference draws "Two" followed by an explicit ellipsis; no differing rows means the cut
  // after the second paragraph ends in that ellipsis.
  Frame expected = render(*labelScreen(tall, ui::AttributedString("One\nTwo\u2026"), 0));
  EXPECT_EQ(inkBands(cut), 2);
  EXPECT_EQ(rowsWhereFramesDiffer(cut, expected), 0);
}

TEST_F(TextTest, ThickUnderlineIsThickerThanSingle) {
  auto underlined = [&](ui::UnderlineStyle style) {
    ui::AttributedString::Attributes attributes;
    attributes.font = ui::Font("Lato", 400, 14);
    attributes.foregroundColor = ui::Color::black();
    attributes.underline = style;
    return render(*labelScreen({20, 20, 200, 40}, ui::AttributedString("Open Platform", attributes),
                               1, ui::TextAlignment::center));
  };
  Frame plain = underlined(ui::UnderlineStyle::none);
  int single = rowsWhereFramesDiffer(plain, underlined(ui::UnderlineStyle::single));
  int thick = rowsWhereFramesDiffer(plain, underlined(ui::UnderlineStyle::thick));
  EXPECT_GT(single, 0);
  // A thick underline must change more rows than a single one, beyond the rows the plain text
  // already inks.
  EXPECT_GT(thick, single);
}

TEST_F(TextTest, RunsKeepTheirOwnColour) {
  ui::AttributedString text("RED BLUE");
  ui::AttributedString::Attributes red;
  red.foregroundColor = ui::Color{1, 0, 0, 1};
  ui::AttributedString::Attributes blue;
  blue.foregroundColor = ui::Color{0, 0, 1, 1};
  // Attributes go by start and length: "RED" gets characters 0 to 2 and "BLUE" gets 4 to 7,
  // leaving the space between them unset.
  text.setAttributes(red, 0, 3);
  text.setAttributes(blue, 4, 4);
  Frame frame = render(*labelScreen({20, 20, 260, 60}, text, 1));
  int redInk = 0;
  int blueInk = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      Pixel p = frame.at(x, y);
      bool isRed = p.red > 200 && p.green < 60 && p.blue < 60;
      bool isBlue = p.blue > 200 && p.green < 60 && p.red < 60;
      if (isRed) {
        // With the label starting at x 20, red ink beyond pixel column 150 would mean the colour
        // spilled past "RED".
        ASSERT_LT(x, 150) << "red ink right of RED";
      }
      if (isBlue) {
        ASSERT_GT(x, 40) << "blue ink left of BLUE";
      }
      redInk += isRed ? 1 : 0;
      blueInk += isBlue ? 1 : 0;
    }
  }
  EXPECT_GT(redInk, 20);
  EXPECT_GT(blueInk, 20);
}

TEST_F(TextTest, InstalledMeasurerMeasuresWithTheRealFont) {
  ui::AttributedString::Attributes attributes;
  attributes.font = kFont;
  const ui::TextMeasurer& measurer = ui::TextMeasurer::current();
  ui::Size wide = measurer.measure(ui::AttributedString("WWWWWW", attributes), 0, 1);
  ui::Size narrow = measurer.measure(ui::AttributedString("iiiiii", attributes), 0, 1);
  // Six W characters are more than twice as wide as six i characters, which a font with equal
  // advances would not give.
  EXPECT_GT(wide.width, 2 * narrow.width);
  EXPECT_NEAR(wide.height, narrow.height, 0.01);
  ui::AttributedString words("one two three four five six seven eight", attributes);
  ui::Size oneLine = measurer.measure(words, 0, 1);
  ui::Size wrapped = measurer.measure(words, 100, 0);
  ui::Size twoLines = measurer.measure(words, 100, 2);
  EXPECT_LE(wrapped.width, 100);
  // Limited to two lines at width 100, the height is about twice one line's, within 1 point.
  EXPECT_NEAR(twoLines.height, 2 * oneLine.height, 1);
  // With no line limit the same words need more than two lines at width 100.
  EXPECT_GT(wrapped.height, twoLines.height);
}

}  // namespace
}  // namespace rendertest
