/*
 * Checks that a dark blur darkens a sharp white and black edge and spreads it into a steady
 * gradient. It also checks that the blur's content view draws sharp on top of it, and that a
 * partial alpha lets the unblurred scene show through. Each test builds a fresh tree with
 * edgeUnderBlur and renders it at scale 2 into a Frame of pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/ui/BlurEffect.h"
#include "platform/ui/VisualEffectView.h"
#include "tests/support/render/RenderFixture.h"

namespace rendertest {
namespace {

class BlurTest : public RenderTest {
 protected:
  // White on the left half, black on the right, under a dark blur.
  std::shared_ptr<ui::View> edgeUnderBlur(double blurAlpha) {
    auto root = whiteRoot(200, 100);
    root->addSubview(box({100, 0, 100, 100}, ui::Color::black()));
    auto blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffectStyle::dark},
                                                       ui::Rect{0, 0, 200, 100});
    blur->setAlpha(blurAlpha);
    blur->contentView()->addSubview(box({90, 45, 20, 10}, ui::Color{1, 0, 0, 1}));
    root->addSubview(blur);
    return root;
  }
};

TEST_F(BlurTest, DarkBlurTurnsASharpEdgeIntoADarkerGradient) {
  // At scale 2 the 200 x 100 point tree becomes 400 x 200 pixels, so the colour edge at point 100
  // lies at pixel column 200.
  Frame frame = render(*edgeUnderBlur(1), 2);
  // Pixel row 20 is point row 10, above the red box (points 45 to 55), so only the blurred edge
  // shows on it.
  const int row = 20;
  EXPECT_LT(frame.at(10, row).luminance(), 140) << "white is darkened";
  EXPECT_LT(frame.at(390, row).luminance(), 40);
  std::set<int> levels;
  for (int x = 150; x < 250; ++x) {
    // From one column to the next, luminance may rise by at most 1 level for rounding, so across
    // columns 150 to 250 it only falls from the white side to the black.
    ASSERT_LE(frame.at(x + 1, row).luminance(), frame.at(x, row).luminance() + 1) << x;
    levels.insert(frame.at(x, row).luminance());
  }
  EXPECT_GT(levels.size(), 20u) << "the edge is spread over many steps";
  EXPECT_LT(frame.at(199, row).luminance() - frame.at(200, row).luminance(), 10);
  // Pixel (200, 100) is point (100, 50), inside the red box at points 90 to 110 by 45 to 55.
  EXPECT_TRUE(frame.at(200, 100).near(ui::Color{1, 0, 0, 1})) << "content stays sharp on top";
}

TEST_F(BlurTest, PartialAlphaBlendsTheBlurWithWhatIsBehind) {
  Frame half = render(*edgeUnderBlur(0.5), 2);
  Frame full = render(*edgeUnderBlur(1), 2);
  int left = half.at(10, 20).luminance();
  // At half alpha the left side must stay at least 40 levels brighter than under the full blur,
  // and stay below 230 so the blur still shows.
  EXPECT_GT(left, full.at(10, 20).luminance() + 40);
  EXPECT_LT(left, 230);
}

}  // namespace
}  // namespace rendertest
