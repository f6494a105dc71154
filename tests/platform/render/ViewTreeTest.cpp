/*
 * Renders small view trees through RenderTest's render() and checks chosen pixels. The cases cover
 * clipping to rounded corners, borders, invisible subtrees, group alpha, scrolled bounds,
 * animation state mid-flight, shadows, scale factor and a scrolled collection view. Each test
 * builds its tree on a white root from box(), renders it to a Frame and compares colors with
 * near() tolerances or exact equality. Pixel coordinates equal points unless a scale is passed to
 * render().
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/ui/BlurEffect.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"
#include "tests/support/render/RenderFixture.h"

namespace rendertest {
namespace {

// Colors are red, green, blue and alpha in 0..1, as the blended expectations further down show.
constexpr ui::Color kRed{1, 0, 0, 1};
constexpr ui::Color kBlue{0, 0, 1, 1};
constexpr ui::Color kGreen{0, 1, 0, 1};

class ViewTreeTest : public RenderTest {
 protected:
  // A red card with rounded, clipping corners, filled by a blue subview.
  std::shared_ptr<ui::View> roundedCard(const std::shared_ptr<ui::View>& root) {
    // The card spans 10..110 on both axes. Radius 20 plus clipping cuts the blue subview, which
    // fills the card, to the rounded shape.
    auto card = box({10, 10, 100, 100}, kRed);
    card->layer().setCornerRadius(20);
    card->setClipsToBounds(true);
    card->addSubview(box({0, 0, 100, 100}, kBlue));
    root->addSubview(card);
    return card;
  }
};

TEST_F(ViewTreeTest, ClippedRoundedCornerShowsWhatLiesBehind) {
  auto root = whiteRoot(120, 120);
  roundedCard(root);
  Frame frame = render(*root);
  // At (12,12) the corner arc's centre is (30,30), about 25.5 points away, which is more than the
  // radius 20. So the white root shows through. (108,108) mirrors this against the arc centre
  // (90,90).
  EXPECT_TRUE(frame.at(12, 12).near(ui::Color::white())) << "corner clipped";
  EXPECT_TRUE(frame.at(108, 108).near(ui::Color::white()));
  EXPECT_TRUE(frame.at(60, 60).near(kBlue)) << "centre is the subview";
  // The straight part of the top edge runs from 30 to 90, so x 60 on the card's top row is not
  // rounded away.
  EXPECT_TRUE(frame.at(60, 10).near(kBlue)) << "straight edges are not cut";
  // x 5 lies left of the card, which starts at 10.
  EXPECT_TRUE(frame.at(5, 60).near(ui::Color::white()));
}

TEST_F(ViewTreeTest, BorderIsDrawnOverSubviews) {
  auto root = whiteRoot(120, 120);
  auto card = roundedCard(root);
  // A 4-point border covers 10..14 and 106..110 inside the card's edge. Because the subview fills
  // the card, green there means the border is drawn above it.
  card->layer().setBorderWidth(4);
  card->layer().setBorderColor(kGreen);
  Frame frame = render(*root);
  EXPECT_TRUE(frame.at(60, 11).near(kGreen));
  EXPECT_TRUE(frame.at(60, 108).near(kGreen));
  EXPECT_TRUE(frame.at(60, 15).near(kBlue)) << "the border lies inside the edge";
  EXPECT_TRUE(frame.at(12, 12).near(ui::Color::white()));
}

// Every case adds a blue subview to the invisible view, so the whole subtree must vanish.
// Tolerance 0 demands pure white, so even a faint blend fails.
TEST_F(ViewTreeTest, InvisibleViewsDrawNothing) {
  struct Case {
    std::string name;
    std::function<std::shared_ptr<ui::View>()> make;
  };
  auto redBox = [] { return box({10, 10, 60, 60}, kRed); };
  const Case cases[] = {
      {"hidden",
       [&] {
         auto view = redBox();
         view->setHidden(true);
         return view;
       }},
      {"alpha 0",
       [&] {
         auto view = redBox();
         view->setAlpha(0);
         return view;
       }},
      {"alpha below a hundredth",
       [&] {
         auto view = redBox();
         view->setAlpha(0.005);
         return view;
       }},
      {"idle dark blur with a label",
       [&] {
         // A dark blur with a label in its content view, faded to alpha 0, must draw neither the
         // blur nor the label.
         auto blur = std::make_shared<ui::VisualEffectView>(
             ui::BlurEffect{ui::BlurEffectStyle::dark}, ui::Rect{0, 0, 80, 80});
         auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 80, 80});
         label->setText("Hidden");
         blur->contentView()->addSubview(label);
         blur->setAlpha(0);
         return std::static_pointer_cast<ui::View>(blur);
       }},
  };
  for (const Case& c : cases) {
    auto root = whiteRoot(80, 80);
    auto view = c.make();
    // The blue child proves that descendants of an invisible view are skipped too.
    view->addSubview(box({5, 5, 20, 20}, kBlue));
    root->addSubview(view);
    Frame frame = render(*root);
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        ASSERT_TRUE(frame.at(x, y).near(ui::Color::white(), 0))
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

// The parent has no fill and alpha 0.5. Its two black children overlap across x 40..60.
TEST_F(ViewTreeTest, AlphaFadesTheSubtreeAsOneGroup) {
  auto root = whiteRoot(100, 40);
  auto parent = box({0, 0, 100, 40}, std::nullopt);
  parent->setAlpha(0.5);
  parent->addSubview(box({0, 0, 60, 40}, ui::Color::black()));
  parent->addSubview(box({40, 0, 60, 40}, ui::Color::black()));
  root->addSubview(parent);
  Frame frame = render(*root);
  Pixel single = frame.at(20, 20);
  Pixel overlap = frame.at(50, 20);
  // Black at half alpha over white gives about 255 * 0.5 = 127.5 luminance.
  EXPECT_NEAR(single.luminance(), 128, 3);
  // If each child were faded on its own, the overlap would come out near 255 * 0.25 = 64 instead
  // of matching the single layer.
  EXPECT_EQ(overlap, single) << "overlapping subviews must not darken twice";
}

TEST_F(ViewTreeTest, ScrolledViewDrawsItsContentMoved) {
  auto root = whiteRoot(100, 100);
  auto scroller = box({0, 0, 100, 100}, std::nullopt);
  scroller->setClipsToBounds(true);
  scroller->addSubview(box({0, 130, 100, 20}, kRed));
  root->addSubview(scroller);
  // Moving the bounds origin to y 100 scrolls the content: the red strip at 130..150 shows at
  // 30..50 on screen.
  scroller->setBounds({0, 100, 100, 100});
  Frame frame = render(*root);
  EXPECT_TRUE(frame.at(50, 40).near(kRed)) << "content 130 points down shows at 30";
  EXPECT_TRUE(frame.at(50, 25).near(ui::Color::white()));
  EXPECT_TRUE(frame.at(50, 55).near(ui::Color::white()));
}

TEST_F(ViewTreeTest, AnimatedViewIsDrawnWhereItsAnimationIsNow) {
  // With the manual clock installed, animation time moves only when advance() is called.
  auto clock = std::make_shared<dispatch::ManualClock>();
  dispatch::Clock::install(clock);
  auto root = whiteRoot(140, 20);
  auto mover = box({0, 0, 20, 20}, kRed);
  root->addSubview(mover);
  // Over one second the box moves from x 0 to 100 and fades from alpha 1 to 0.5.
  ui::View::animate(1.0, [&] {
    mover->setFrame({100, 0, 20, 20});
    mover->setAlpha(0.5);
  });
  clock->advance(dispatch::seconds(0.5));
  // At 0.5 s the box sits at x 50..70 with alpha 0.75. Red over white then gives green and blue of
  // 1 - 0.75 = 0.25.
  Frame halfway = render(*root);
  EXPECT_TRUE(halfway.at(5, 10).near(ui::Color::white()));
  EXPECT_TRUE(halfway.at(60, 10).near(ui::Color{1, 0.25, 0.25, 1}, 8)) << "halfway, at 3/4 alpha";
  EXPECT_TRUE(halfway.at(110, 10).near(ui::Color::white()));

  clock->advance(dispatch::seconds(0.5));
  Frame done = render(*root);
  // When the animation ends the box covers 100..120 at alpha 0.5, which gives (1, 0.5, 0.5).
  EXPECT_TRUE(done.at(110, 10).near(ui::Color{1, 0.5, 0.5, 1}, 3));
  EXPECT_TRUE(done.at(60, 10).near(ui::Color::white()));
}

TEST_F(ViewTreeTest, ShadowFadesAroundTheShapeUnlessTheLayerClips) {
  // The card is white at 40..80 with a black shadow of radius 15 and no offset, so only the shadow
  // outside the card can darken pixels.
  auto make = [&](bool clips) {
    auto root = whiteRoot(120, 120);
    auto card = box({40, 40, 40, 40}, ui::Color::white());
    card->layer().setCornerRadius(10);
    card->layer().setShadowColor(ui::Color::black());
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset({0, 0});
    card->layer().setShadowRadius(15);
    card->setClipsToBounds(clips);
    root->addSubview(card);
    return render(*root);
  };
  Frame shadowed = make(false);
  // x 38 is 2 points left of the card, x 28 is 12 points left and x 2 is 38 points left. Darkness
  // must fall off with distance and be gone at the last.
  int near = shadowed.at(38, 60).luminance();
  int farther = shadowed.at(28, 60).luminance();
  EXPECT_LT(near, farther);
  EXPECT_LT(farther, 255);
  EXPECT_EQ(shadowed.at(2, 60).luminance(), 255) << "the shadow fades out";
  // Pixel 81 spans 81..82, which is 1..2 points right of the edge, the same distance as pixel 38
  // on the left.
  EXPECT_NEAR(shadowed.at(81, 60).luminance(), near, 2) << "an offset of zero is symmetric";
  EXPECT_NEAR(shadowed.at(60, 38).luminance(), near, 2);
  EXPECT_TRUE(shadowed.at(60, 60).near(ui::Color::white())) << "the card covers its shadow";

  Frame clipped = make(true);
  // With clipsToBounds the shadow is not drawn at all, even right next to the card.
  EXPECT_EQ(clipped.at(38, 60).luminance(), 255);
}

TEST_F(ViewTreeTest, ScaleTwoDrawsEveryPointAsTwoByTwoPixels) {
  auto root = whiteRoot(120, 80);
  auto card = box({10, 10, 60, 50}, kBlue);
  card->layer().setCornerRadius(12);
  card->layer().setBorderWidth(2);
  card->layer().setBorderColor(kRed);
  root->addSubview(card);
  auto label = std::make_shared<ui::Label>(ui::Rect{72, 20, 46, 30});
  label->setText("Ab");
  label->setFont(ui::Font("Lato", 900, 20));
  root->addSubview(label);

  // The same tree is rendered at scale 1 and at scale 2. At scale 2 each point becomes a 2x2 block
  // of pixels.
  Frame one = render(*root, 1);
  Frame two = render(*root, 2);
  ASSERT_EQ(two.width(), 2 * one.width());
  ASSERT_EQ(two.height(), 2 * one.height());
  int compared = 0;
  // The loops skip the outer ring so that every 3x3 neighbourhood stays inside the frame.
  for (int y = 1; y + 1 < one.height(); ++y) {
    for (int x = 1; x + 1 < one.width(); ++x) {
      // Only where the neighbourhood is flat: edges are sharper at scale 2.
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy) {
        for (int dx = -1; dx <= 1 && flat; ++dx)
          flat = one.at(x + dx, y + dy) == one.at(x, y);
      }
      if (!flat)
        continue;
      ++compared;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          ASSERT_EQ(two.at(2 * x + dx, 2 * y + dy), one.at(x, y)) << x << "," << y;
        }
      }
    }
  }
  // Requiring more than half of the pixels to be compared keeps the check from passing on a
  // handful of flat spots.
  EXPECT_GT(compared, one.width() * one.height() / 2);
}

// Eight blue cells, two to a row: more rows than the grid below shows.
class BlueGrid : public ui::CollectionViewDataSource {
 public:
  int numberOfItemsInSection(ui::CollectionView&, int) override { return 8; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        ui::IndexPath indexPath) override {
    // The identifier must match the one the test registers with registerClass.
    auto cell = view.dequeueReusableCell("cell", indexPath);
    cell->setBackgroundColor(kBlue);
    return cell;
  }
};

// Items are 85x100 with rows 115 apart, so eight items need 445 points of height against a frame
// 280 high. The grid has content to scroll both ways, including -40 past the top.
TEST_F(ViewTreeTest, ScrolledGridDrawsNothingOutsideItsFrame) {
  const ui::Rect gridFrame{10, 60, 180, 280};
  for (const double offset : {0.0, 100.0, -40.0}) {
    SCOPED_TRACE(offset);
    auto root = whiteRoot(200, 420);
    root->addSubview(box({0, 0, 200, 60}, kGreen));  // a title bar, drawn before the grid
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({85, 100});
    layout->setMinimumLineSpacing(15);
    auto grid = std::make_shared<ui::CollectionView>(gridFrame, layout);
    auto cells = std::make_shared<BlueGrid>();
    grid->registerClass<ui::CollectionViewCell>("cell");
    grid->setDataSource(cells);
    root->addSubview(grid);
    grid->reloadData();
    grid->setContentOffset({0, offset});
    ASSERT_FALSE(grid->visibleCells().empty());

    // The scene is rendered at scale 2. Each pixel's centre in points is (x + 0.5) / 2 and is
    // tested against the grid frame.
    Frame frame = render(*root, 2);
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const ui::Point point{(x + 0.5) / 2, (y + 0.5) / 2};
        if (gridFrame.contains(point))
          continue;
        // Outside the grid every pixel must be exactly the green title bar above y 60 or the white
        // root below it, so no cell draws past the frame.
        ASSERT_TRUE(frame.at(x, y).near(point.y < 60 ? kGreen : ui::Color::white(), 0))
            << "pixel " << x << "," << y;
      }
    }
    // Pixel (100, 500) is point (50.25, 250.25), which is 190 points into the grid. At offset 0
    // that falls in the second row, at 115..215.
    EXPECT_TRUE(frame.at(100, 500).near(kBlue)) << "a cell in the middle of the grid";
  }
}

}  // namespace
}  // namespace rendertest
