// One frame of the home screen with its link pop-up open, at scale 2: a grid
// of aspect-fill JPEG covers in rounded cells with shadows, the dark blur over
// everything and the pop-up's text. Beside it, the floor: one full-window
// blit of a same-sized ARGB surface.
//
// Set RECLIP_RENDER_PNG to a path to also write the frame there.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/CairoHandles.h"
#include "platform/render/PngWriter.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/BlurEffect.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"

namespace {

// Size in points. At kScale 2 the frame is 780 x 1688 pixels.
constexpr double kWidth = 390;
constexpr double kHeight = 844;
constexpr double kScale = 2;
// Twelve cells make six rows of two.
constexpr int kCells = 12;

// A phone-sized cover, through JPEG as a real one arrives.
std::shared_ptr<ui::Image> cover(int seed) {
  media::Image pixels(720, 1280);
  for (int y = 0; y < pixels.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels.data() + y * pixels.stride());
    for (int x = 0; x < pixels.width(); ++x) {
      // The colour channels shift with the seed, so each cell's cover differs.
      auto red = static_cast<std::uint32_t>((x + seed * 40) % 256);
      auto green = static_cast<std::uint32_t>((y / 5 + seed * 20) % 256);
      auto blue = static_cast<std::uint32_t>(((x ^ y) + seed) % 256);
      // Opaque: the alpha byte is 0xff, with red, green and blue in the lower three bytes.
      row[x] = 0xff000000u | red << 16 | green << 8 | blue;
    }
  }
  // The pixels go through a JPEG encode at quality 0.8 and a decode from the data. A failed encode
  // gives nullptr.
  auto jpeg = media::ImageCodec::jpegData(pixels, 0.8);
  return jpeg ? ui::Image::fromData(*jpeg) : nullptr;
}

std::shared_ptr<ui::Label> label(ui::Rect frame, const std::string& text, ui::Font font,
                                 ui::Color color, int lines) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setText(text);
  view->setFont(std::move(font));
  view->setTextColor(color);
  view->setTextAlignment(ui::TextAlignment::center);
  view->setNumberOfLines(lines);
  return view;
}

std::shared_ptr<ui::View> homeWithPopup() {
  const double w = kWidth;
  const double h = kHeight;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, w, h});
  root->setBackgroundColor(ui::Color::white());
  // With w = 390 and h = 844 this is a box 234 x 42.2 at x = 78, y = 63.3 + 24.375 - 21.1 =
  // 66.575.
  root->addSubview(label({0.2 * w, 0.075 * h + 0.0625 * w - 0.025 * h, 0.6 * w, 0.05 * h}, "Videos",
                         ui::Font("Lato", 900, 24), {0.23, 0.23, 0.23, 1}, 1));

  // The grid's frame is 351 x 675.2 at (19.5, 126.6). It clips its subviews, so the later rows are
  // cut off.
  auto grid = std::make_shared<ui::View>(ui::Rect{0.05 * w, 0.15 * h, 0.9 * w, 0.8 * h});
  grid->setClipsToBounds(true);
  // Each cell is 169.65 x 236.32 points.
  const ui::Size item{0.435 * w, 0.28 * h};
  for (int i = 0; i < kCells; ++i) {
    // The right column's x is 351 - 169.65 = 181.35, flush with the grid's right edge. Rows step
    // by 251.32, so rows 0 and 1 fit, row 2 (y 502.64) is partly cut, and rows 3 to 5 fall
    // outside.
    ui::Rect frame{(i % 2) * (0.9 * w - item.width), (i / 2) * (item.height + 15), item.width,
                   item.height};
    auto cell = std::make_shared<ui::View>(frame);
    cell->setBackgroundColor(ui::Color::white());
    cell->layer().setCornerRadius(8);
    cell->layer().setShadowColor(ui::Color{0.7, 0.7, 0.7, 1});
    cell->layer().setShadowOpacity(0.35);
    cell->layer().setShadowOffset({0, 0});
    cell->layer().setShadowRadius(15);
    auto photo = std::make_shared<ui::ImageView>(cover(i));
    photo->setFrame({{0, 0}, item});
    photo->setContentMode(ui::ContentMode::scaleAspectFill);
    photo->layer().setCornerRadius(8);
    // Clipping the image view to its own rounded bounds keeps the aspect-fill image inside the
    // 8-point corners.
    photo->setClipsToBounds(true);
    cell->addSubview(photo);
    grid->addSubview(cell);
  }
  root->addSubview(grid);

  // Added after the grid, so the dark blur is drawn over the title and the grid. The popup, added
  // later, stays sharp above it.
  root->addSubview(std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffectStyle::dark},
                                                          ui::Rect{0, 0, w, h}));

  // The lower half of the screen, 390 x 422 at y = 422. The frames of its subviews are relative to
  // it.
  auto popup = std::make_shared<ui::View>(ui::Rect{0, 0.5 * h, w, 0.5 * h});
  popup->setBackgroundColor(ui::Color::white());
  popup->layer().setCornerRadius(20);
  popup->addSubview(label({0.1 * w, 0.075 * h, 0.8 * w, 0.05 * h}, "Paste video link",
                          ui::Font("Lato", 500, 28), {0.21, 0.22, 0.25, 1}, 1));
  popup->addSubview(label({0.05 * w, 0.12 * h, 0.9 * w, 0.1 * h},
                          "Copy the link of a video and paste it here to repost it.",
                          ui::Font("Lato", 400, 18), {0.35, 0.36, 0.39, 1}, 2));
  // Only a rounded grey border; no background colour is set.
  auto field = std::make_shared<ui::View>(ui::Rect{0.1 * w, 0.225 * h, 0.8 * w, 0.055 * h});
  field->layer().setCornerRadius(20);
  field->layer().setBorderWidth(1);
  field->layer().setBorderColor({0.7, 0.7, 0.7, 1});
  popup->addSubview(field);
  ui::AttributedString::Attributes link;
  link.font = ui::Font("Lato", 400, 14);
  link.foregroundColor = ui::Color::black();
  link.underline = ui::UnderlineStyle::thick;
  auto open = std::make_shared<ui::Label>(ui::Rect{0.1 * w, 0.385 * h, 0.8 * w, 0.055 * h});
  open->setAttributedText(ui::AttributedString("Open Platform", link));
  open->setTextAlignment(ui::TextAlignment::center);
  popup->addSubview(open);
  root->addSubview(popup);
  return root;
}

void BM_HomeFrameWithBlurAndPopup(benchmark::State& state) {
  // The renderer, view tree and pixel buffer are made once, before the loop, so only render calls
  // are timed.
  render::WindowRenderer renderer;
  auto screen = homeWithPopup();
  media::Image frame(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale));
  render::PixelBuffer target{frame.data(), frame.width(), frame.height(), frame.stride()};
  for (auto _ : state) {
    // A failed render marks the benchmark as errored and stops the loop, so it reports no timing.
    if (!renderer.render(*screen, target, kScale)) {
      state.SkipWithError("the frame could not be drawn");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  // Written after the loop, so the PNG holds the last frame drawn.
  if (const char* path = std::getenv("RECLIP_RENDER_PNG")) {
    if (!render::PngWriter::write(frame, path))
      state.SkipWithError("could not write the PNG");
  }
}
BENCHMARK(BM_HomeFrameWithBlurAndPopup)->Unit(benchmark::kMillisecond);

// The floor: copying a full window of pixels once.
void BM_FullWindowBlit(benchmark::State& state) {
  int width = static_cast<int>(kWidth * kScale);
  int height = static_cast<int>(kHeight * kScale);
  // Two 780 x 1688 ARGB32 surfaces, the same size as the home frame.
  render::CairoSurfacePtr source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  render::CairoSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  {
    // Cairo skips painting a surface it knows to be clear.
    render::CairoContextPtr fill(cairo_create(source.get()));
    cairo_set_source_rgba(fill.get(), 0.2, 0.4, 0.6, 0.8);
    cairo_paint(fill.get());
  }
  render::CairoContextPtr cr(cairo_create(target.get()));
  for (auto _ : state) {
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_paint(cr.get());
    // Flushing finishes Cairo's pending drawing on the target before its pixel data is taken.
    cairo_surface_flush(target.get());
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target.get()));
  }
}
BENCHMARK(BM_FullWindowBlit)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
