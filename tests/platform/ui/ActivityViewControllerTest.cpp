/*
 * Tests the activity sheet shown over a white root controller. Its first button hands a file in
 * Documents to an external opener and refuses one outside, logging why. Its dimming and panel
 * slide animate together when it is presented and dismissed. The fixture presents sheets animated
 * and taps buttons at their centres through the window. It samples pixels by rendering the whole
 * window at scale 1 into a 390x844 frame, so tests must advance time before tapping or sampling.
 */
#include "platform/ui/ActivityViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Button.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/render/RenderFixture.h"

namespace {

namespace fs = std::filesystem;

// A white screen that presents the sheet the preview screen's way.
class ActivityViewControllerTest : public uitest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A white background makes the dimming measurable against full luminance.
    root->view()->setBackgroundColor(ui::Color::white());
    window->setRootViewController(root);
  }

  std::shared_ptr<ui::ActivityViewController> present(const fs::path& file) {
    auto sheet = std::make_shared<ui::ActivityViewController>(
        std::vector<foundation::URL>{foundation::URL::fileURL(file)});
    root->present(sheet, true);
    return sheet;
  }

  void tap(const ui::Button& button) {
    const ui::Rect bounds = button.bounds();
    // The button's centre is converted out of its own coordinates into those window->tap expects.
    window->tap(button.convert(ui::Point{bounds.midX(), bounds.midY()}, nullptr));
  }

  rendertest::Pixel pixelAt(double x, double y) {
    rendertest::Frame frame(390, 844);
    // Each sample renders a fresh frame, so it reflects the animation state at the current time.
    EXPECT_TRUE(renderer.render(*window, frame.buffer(), 1));
    return frame.at(static_cast<int>(x), static_cast<int>(y));
  }

  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  render::WindowRenderer renderer;
};

TEST_F(ActivityViewControllerTest, OpenWithDefaultAppHandsTheDocumentToTheOpener) {
  const fs::path folder = foundation::AppContainer::root() / "opener";
  testsupport::RecordingOpener opener(folder);
  const fs::path clip = foundation::AppContainer::documents().value() / "my clip.mp4";
  std::ofstream(clip) << "video";
  // This file sits in the opener's folder, outside Documents.
  const fs::path outside = folder / "elsewhere.mp4";
  std::ofstream(outside) << "video";

  // A file outside Documents is refused, and says so.
  {
    // The recorder captures console output only within this block.
    foundation::Console::Recorder console;
    auto sheet = present(outside);
    advance(1);
    tap(*sheet->activityButtons().at(0));
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    ASSERT_EQ(console.lines().size(), 1u);
    // rfind at position 0 checks that the single logged line starts with the refusal text.
    EXPECT_EQ(console.lines()[0].rfind("Not opening file://", 0), 0u) << console.lines()[0];
    EXPECT_FALSE(opener.ran());
  }

  auto sheet = present(clip);
  advance(1);
  ASSERT_EQ(sheet->activityButtons().at(0)->title(ui::ControlState::normal),
            "Open With Default App");
  tap(*sheet->activityButtons().at(0));
  advance(1);
  // Waits up to 60 seconds for the opener's arguments. It expects exactly one argument, the file's
  // canonical path.
  EXPECT_EQ(opener.waitForArguments(std::chrono::seconds(60)),
            std::vector<std::string>{fs::canonical(clip).string()});
}

TEST_F(ActivityViewControllerTest, DimmingFadesInAndOutWhileThePanelsSlide) {
  const fs::path clip = foundation::AppContainer::documents().value() / "clip.mp4";
  // White is sampled before presenting, as the baseline for the dimming checks.
  const rendertest::Pixel white = pixelAt(195, 5);
  auto sheet = present(clip);
  const auto& panel = *sheet->activityButtons().front()->superview();
  // The panel is the first button's superview. `above` is 5 points above its final top edge.
  const double above = panel.frame().minY() - 5;

  // Half way, the whole screen above the panels is evenly, partly dimmed.
  const auto expectEvenPartialDimming = [&](const char* when) {
    SCOPED_TRACE(when);
    const rendertest::Pixel top = pixelAt(195, 5);
    EXPECT_EQ(pixelAt(195, above / 2), top);
    EXPECT_EQ(pixelAt(195, above), top);
    EXPECT_LT(top.luminance(), white.luminance());
    // Fully dimmed is 0.6 gray, which is luminance 153, so above 155 means the dimming is still
    // only partly in.
    EXPECT_GT(top.luminance(), 255 * 0.6 + 2);
  };
  // The panels ride up with the sheet's root.
  const auto panelTopOnScreen = [&] {
    // The panel's presentation frame is relative to the sheet's root view, so that view's offset
    // on screen is added.
    return sheet->view()->presentationFrame().minY() + panel.presentationFrame().minY();
  };
  advance(ui::ViewController::kCoverDuration / 2);
  expectEvenPartialDimming("presenting");
  EXPECT_GT(panelTopOnScreen(), panel.frame().minY() + 5);

  advance(1);
  // After the cover finishes, the top of the screen is the full 0.6 gray and the panels rest at
  // their final place.
  EXPECT_TRUE(pixelAt(195, 5).near({0.6, 0.6, 0.6, 1}));
  EXPECT_EQ(panelTopOnScreen(), panel.frame().minY());

  // The last activity button dismisses the sheet. The dismissal must replay the dimming and the
  // slide in reverse.
  tap(*sheet->activityButtons().back());
  advance(ui::ViewController::kCoverDuration / 2);
  expectEvenPartialDimming("dismissing");
  EXPECT_GT(panelTopOnScreen(), panel.frame().minY() + 5);
  advance(1);
  EXPECT_EQ(pixelAt(195, 5), white);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
