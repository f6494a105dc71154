/*
 * Checks that WindowRenderer::renderChanges, drawing only what changed on top of the previous
 * frame, leaves the same pixels as a full render of the tree. Scene builds a small window with a
 * label, scroll list, shadowed card, Tiles view and dark blur. Each Change mutates a fresh Scene,
 * and then frames are drawn into one shared buffer. Between frames the installed ManualClock is
 * advanced and the main run loop drained, so animations and delayed blocks progress only then.
 * drawnShare bounds how much of the screen each frame repaints, and differingPixels counts pixels
 * that differ from a full render beyond a small tolerance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/AnimationView.h"
#include "platform/ui/BlurEffect.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "tests/support/render/RenderFixture.h"

namespace rendertest {
namespace {

// Every frame uses 2 pixels per point, so the 200 x 300 point window is 400 x 600 pixels.
constexpr double kScale = 2;
constexpr ui::Color kRed{1, 0, 0, 1};
constexpr ui::Color kBlue{0, 0, 1, 1};
constexpr ui::Color kGreen{0, 0.6, 0.2, 1};

// Tiles in a row, each of its own colour; a tile repainted asks for a
// redraw of its own part only.
class Tiles : public ui::View {
 public:
  using View::View;

  // Marks only this tile's rectangle for redraw; several calls before a frame each add their own
  // rectangle.
  void paint(std::size_t tile, ui::Color color) {
    colors[tile] = color;
    setNeedsDisplay(tileRect(tile));
  }
  // Fills every tile whatever was marked, so any clipping to the damaged part is left to the
  // renderer.
  void drawContent(ui::Canvas& canvas) const override {
    for (std::size_t tile = 0; tile < colors.size(); ++tile)
      canvas.fillRect(tileRect(tile), colors[tile]);
  }

  // Public so a change can recolour a tile without marking anything, then mark the whole view with
  // setNeedsDisplay.
  std::array<ui::Color, 4> colors{kRed, kBlue, kRed, kBlue};

 private:
  ui::Rect tileRect(std::size_t tile) const {
    // Tiles share the width equally: the 55 point wide view gives tiles 13.75 points wide, so tile
    // 1 spans 13.75 to 27.5 and edges fall between pixels.
    const double width = bounds().width() / static_cast<double>(colors.size());
    return {static_cast<double>(tile) * width, 0, width, bounds().height()};
  }
};

// A small window: a title, a scrolling list, a card with a shadow and a
// bordered sublayer, a row of tiles, and a dark blur over the lower part
// with a "dots" view, the loading animation (at a size and place of
// fractional pixels) and a round thumb clipping a square picture on it, and
// a box under it.
struct Scene {
  Scene() {
    root = std::make_shared<ui::Window>(ui::Rect{0, 0, 200, 300});
    root->setBackgroundColor(ui::Color::white());
    title = std::make_shared<ui::Label>(ui::Rect{10, 5, 180, 30});
    title->setText("Videos");
    root->addSubview(title);

    list = std::make_shared<ui::ScrollView>(ui::Rect{10, 40, 120, 110});
    list->setContentSize({120, 400});
    for (int i = 0; i < 8; ++i) {
      auto row = std::make_shared<ui::View>(ui::Rect{5, 5 + 50.0 * i, 110, 40});
      row->setBackgroundColor(i % 2 ? kRed : kBlue);
      row->layer().setCornerRadius(8);
      list->addSubview(row);
      rows.push_back(row);
    }
    root->addSubview(list);

    card = std::make_shared<ui::View>(ui::Rect{140, 50, 50, 50});
    card->setBackgroundColor(kGreen);
    card->layer().setShadowOpacity(0.5);
    card->layer().setShadowRadius(6);
    card->layer().setShadowOffset({0, 4});
    sublayer = std::make_shared<ui::Layer>();
    sublayer->setFrame({5, 5, 20, 20});
    sublayer->setBorderWidth(2);
    sublayer->setBorderColor(kRed);
    card->layer().addSublayer(sublayer);
    root->addSubview(card);
    // At scale 2 the y origin 115.25 lands on pixel 230.5, so tile rectangles do not align with
    // whole pixels.
    tiles = std::make_shared<Tiles>(ui::Rect{140.5, 115.25, 55, 14});
    root->addSubview(tiles);

    // Added before the blur, so it lies under it and any change to it must be redrawn through the
    // blur.
    underBlur = std::make_shared<ui::View>(ui::Rect{20, 200, 60, 60});
    underBlur->setBackgroundColor(kRed);
    root->addSubview(underBlur);
    blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffectStyle::dark},
                                                  ui::Rect{0, 160, 200, 140});
    dots = std::make_shared<ui::View>(ui::Rect{90, 50, 30, 30});
    dots->setBackgroundColor(ui::Color::white());
    dots->layer().setCornerRadius(15);
    blur->contentView()->addSubview(dots);
    loading = std::make_shared<ui::AnimationView>("98993-three-dots-loading");
    loading->setFrame({65.25, 14.3, 70.25, 98.3});
    loading->setLoopMode(ui::LoopMode::loop);
    blur->contentView()->addSubview(loading);
    thumb = std::make_shared<ui::View>(ui::Rect{150, 90, 30, 30});
    thumb->layer().setCornerRadius(10);
    // The rounded thumb clips its square picture, so the picture's corners must stay hidden after
    // a partial redraw.
    thumb->setClipsToBounds(true);
    picture = std::make_shared<ui::View>(thumb->bounds());
    picture->setBackgroundColor(kGreen);
    thumb->addSubview(picture);
    blur->contentView()->addSubview(thumb);
    root->addSubview(blur);
  }

  std::shared_ptr<ui::Window> root;
  std::shared_ptr<ui::Label> title;
  std::shared_ptr<ui::ScrollView> list;
  std::vector<std::shared_ptr<ui::View>> rows;
  std::shared_ptr<ui::View> card;
  std::shared_ptr<ui::Layer> sublayer;
  std::shared_ptr<Tiles> tiles;
  std::shared_ptr<ui::View> underBlur;
  std::shared_ptr<ui::VisualEffectView> blur;
  std::shared_ptr<ui::View> dots;
  std::shared_ptr<ui::AnimationView> loading;
  std::shared_ptr<ui::View> thumb;
  std::shared_ptr<ui::View> picture;  // square, filling the round thumb
};

struct Change {
  std::string name;
  std::function<void(Scene&)> apply;
  // The most of the screen the first frame after it may draw, and each
  // frame after that; 1 for any.
  double mostDrawn;
  double mostDrawnLater = 1;
  // Frames drawn after the change and the clock step between them; the defaults of 4 frames at 0.2
  // s cover 0.8 s, longer than the 0.5 s animations.
  int frames = 4;
  double secondsPerFrame = 0.2;
};

// Pixels that differ by more than Cairo's antialiasing does where an edge
// crosses the clip; a stale view differs by far more.
int differingPixels(const Frame& a, const Frame& b) {
  // A pixel counts only when some channel differs by more than 4.
  constexpr int kTolerance = 4;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Pixel p = a.at(x, y);
      const Pixel q = b.at(x, y);
      const bool near =
          std::abs(p.red - q.red) <= kTolerance && std::abs(p.green - q.green) <= kTolerance &&
          std::abs(p.blue - q.blue) <= kTolerance && std::abs(p.alpha - q.alpha) <= kTolerance;
      count += near ? 0 : 1;
    }
  }
  return count;
}

double drawnShare(const std::vector<render::PixelRect>& rects, const Frame& frame) {
  double area = 0;
  // Rectangle areas are summed, so overlapping rectangles count twice; one 40 x 60 pixel rectangle
  // on the 400 x 600 frame gives 0.01.
  for (const auto& rect : rects)
    area += static_cast<double>(rect.width) * rect.height;
  return area / (static_cast<double>(frame.width()) * frame.height());
}

class DamageTest : public RenderTest {
 protected:
  // With the manual clock installed, animations and asyncAfter blocks move on only when the test
  // advances it.
  void SetUp() override { dispatch::Clock::install(clock_); }

  std::shared_ptr<dispatch::ManualClock> clock_ = std::make_shared<dispatch::ManualClock>();
};

// Each change is drawn on top of the frame before it, then over the next
// frames while any animation runs, and must leave exactly what a full redraw
// of the tree draws.
TEST_F(DamageTest, DrawingWhatChangedLeavesWhatAFullRedrawDraws) {
  const std::vector<Change> changes = {
      {"nothing", [](Scene&) {}, 0},
      {"a label's text", [](Scene& s) { s.title->setText("Settings and more"); }, 0.15},
      {"a view moving, shadow and all",
       [](Scene& s) {
         // The card's old and new places must both be repainted, including the shadow that reaches
         // past its frame.
         s.card->setFrame({150, 70, 45, 45});
       },
       0.15},
      {"a sublayer moving",
       [](Scene& s) {
         s.sublayer->setFrame({22, 25, 20, 20});
       },
       0.15},
      {"an animated move, frame by frame",
       [](Scene& s) { ui::View::animate(0.5, [&] {
                        s.card->setFrame({10, 240, 50, 50});
                      }); }, 0.3},
      {"a view hidden", [](Scene& s) { s.rows[1]->setHidden(true); }, 0.1},
      {"a scroll",
       [](Scene& s) {
         s.list->setContentOffset({0, 37.5});
       },
       0.3},
      {"a screen sliding in",
       [](Scene& s) {
         auto screen = std::make_shared<ui::View>(ui::Rect{200, 0, 200, 300});
         screen->setBackgroundColor(kGreen);
         auto label = std::make_shared<ui::Label>(ui::Rect{20, 20, 160, 30});
         label->setText("Preview");
         screen->addSubview(label);
         s.root->addSubview(screen);
         // The new screen starts just right of the window and slides over all of it, so any share
         // is allowed.
         ui::View::animate(0.5, [&] { screen->setFrame({0, 0, 200, 300}); });
       },
       1},
      {"a view under the blur", [](Scene& s) { s.underBlur->setBackgroundColor(kBlue); }, 0.5},
      {"a view on the blur",
       [](Scene& s) {
         s.dots->setFrame({100, 60, 30, 30});
       },
       0.05},
      {"a square view in a round clip", [](Scene& s) { s.picture->setBackgroundColor(kBlue); },
       0.03},
      {"a view removed", [](Scene& s) { s.card->removeFromSuperview(); }, 0.15},
      {"a view brought over the blur", [](Scene& s) { s.root->bringSubviewToFront(s.underBlur); },
       0.5},
      {"a fading parent with a child outside it",
       [](Scene& s) {
         // At x 60 this child lies outside the card's 50 point width, so it must still be redrawn
         // as the card's alpha animates.
         auto outside = std::make_shared<ui::View>(ui::Rect{60, 0, 20, 20});
         outside->setBackgroundColor(kBlue);
         s.card->addSubview(outside);
         ui::View::animate(0.5, [&] { s.card->setAlpha(0.3); });
       },
       0.2},
      {"changes far apart",
       [](Scene& s) {
         s.title->setText("Top");
         s.rows[0]->setBackgroundColor(kGreen);
         // These changes lie far apart on the screen; a mostDrawn of 1 puts no bound on the frame.
         s.underBlur->setFrame({120, 250, 60, 40});
       },
       1},
      {"parts of a view's drawing, one after the other",
       [](Scene& s) {
         s.tiles->paint(0, kGreen);
         // Two tiles of 13.75 x 14 points cover 385 of the window's 60,000 square points, about
         // 0.0064 of the screen.
         s.tiles->paint(3, kGreen);
       },
       0.015},
      {"a part, then all of a view's drawing",
       [](Scene& s) {
         s.tiles->paint(1, kGreen);
         // Setting the colour directly marks nothing, so only the following whole-view
         // setNeedsDisplay makes tile 2 show.
         s.tiles->colors[2] = kGreen;
         s.tiles->setNeedsDisplay();
       },
       0.03},
      {"more parts of a view's drawing than are told apart",
       [](Scene& s) {
         s.tiles->paint(0, kGreen);
         // Nine paint calls on two tiles; even the whole 55 x 14 point view is 770 square points,
         // about 0.013, under the 0.03 allowed.
         for (int time = 0; time < 8; ++time)
           s.tiles->paint(1, time % 2 ? kRed : kGreen);
       },
       0.03},
      {"a part of one view's drawing and another view moving",
       [](Scene& s) {
         s.tiles->paint(0, kGreen);
         s.card->setFrame({150, 70, 45, 45});
       },
       0.15},
      {"a part of a view's drawing under the blur, frames later",
       [](Scene& s) {
         s.tiles->setFrame({20.5, 270.25, 55, 14});
         // The block is due at 0.1 s, so it runs during the run-loop drain after frame 0's 0.2 s
         // advance, and frame 1 must redraw that tile through the blur.
         dispatch::Queue::main().asyncAfter(dispatch::seconds(0.1),
                                            [&s] { s.tiles->paint(2, kGreen); });
       },
       1},
      // Past one loop, each frame is drawn from the one before it.
      {"an animation, frame by frame", [](Scene& s) { s.loading->play(); }, 0, 0.02, 100, 1.0 / 60},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Scene scene;
    Frame shown(static_cast<int>(200 * kScale), static_cast<int>(300 * kScale));
    render::WindowRenderer renderer;
    // The first call draws the whole tree into shown, so later calls have a previous frame to draw
    // over.
    ASSERT_TRUE(renderer.renderChanges(*scene.root, shown.buffer(), kScale));

    change.apply(scene);
    for (int frame = 0; frame < change.frames; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      auto drawn = renderer.renderChanges(*scene.root, shown.buffer(), kScale);
      ASSERT_TRUE(drawn);
      EXPECT_LE(drawnShare(*drawn, shown), frame == 0 ? change.mostDrawn : change.mostDrawnLater);
      // A full render of the same tree is the reference that the incrementally drawn buffer must
      // match.
      Frame full = render(*scene.root, kScale);
      EXPECT_EQ(differingPixels(shown, full), 0);
      clock_->advance(dispatch::seconds(change.secondsPerFrame));
      // Draining the run loop after the clock moves runs animation ticks and due blocks before the
      // next frame is drawn.
      dispatch::RunLoop::main().runUntilIdle();
    }
  }
}

}  // namespace
}  // namespace rendertest
