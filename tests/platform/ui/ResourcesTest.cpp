/*
 * Tests how font faces, screen sizes and screen settings turn into UI values. Font::named maps a
 * face name to a family, weight and point size, or gives nothing. Screen::parseSize reads a "WxH"
 * text. Screen::fromSettings reads the screen and scale settings from the environment after
 * Settings::reload, falls back to defaults, and logs one line naming the refused setting.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace {

TEST(FontTest, FacesMapToInstalledFamiliesAndUnknownFacesToNone) {
  struct Case {
    const char* face;
    const char* family;
    int weight;
  };
  // Every listed face has a family and weight: Book and Roman both give 400, and Poppins-Medium
  // maps to a different family than the Avenir faces.
  const Case cases[] = {{"Avenir-Black", "Lato", 900}, {"Avenir-Medium", "Lato", 500},
                        {"Avenir-Light", "Lato", 300}, {"Avenir-Book", "Lato", 400},
                        {"Avenir-Roman", "Lato", 400}, {"Poppins-Medium", "Manrope", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const auto font = ui::Font::named(c.face, 23.2944);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), c.family);
    EXPECT_EQ(font->weight(), c.weight);
    // Doubles are compared with EXPECT_EQ, so the point size must come back exactly as given, with
    // no rounding.
    EXPECT_EQ(font->pointSize(), 23.2944);
  }
  // A face outside the table gives nothing, even one with a listed prefix, and so does an empty
  // name.
  EXPECT_FALSE(ui::Font::named("Avenir-Heavy", 12));
  EXPECT_FALSE(ui::Font::named("", 12));
}

TEST(ScreenTest, SizeSettingParsesOnlyAsWidthByHeight) {
  EXPECT_EQ(ui::Screen::parseSize("390x844"), (ui::Size{390, 844}));
  // The rejected forms cover a missing half, a zero or negative side, inner spaces, non-numbers,
  // non-finite or overflowing values, a fraction and a width of 32768.
  for (const char* bad : {"", "390", "390x", "x844", "0x844", "390x-1", "390 x 844", "axb",
                          "nanx844", "390xinf", "1e999x844", "32768x844", "0.5x844"})
    EXPECT_FALSE(ui::Screen::parseSize(bad)) << bad;
  EXPECT_EQ(ui::Screen::main().bounds(), (ui::Rect{0, 0, 390, 844}));
}

// A setting that gives no drawable window is named and replaced by its default.
TEST(ScreenTest, UnusableScreenOrScaleSettingIsNamedAndFallsBack) {
  struct Case {
    const char* screen;
    const char* scale;
    ui::Size size;
    double expectedScale;
    const char* refused;  // the setting the console line names, or none
  };
  // A valid pair passes with no console line. A bad screen keeps the given scale but falls back to
  // 390x844. A bad scale keeps the size but falls back to 1, even for finite extremes such as
  // 1e300 and 1e-300.
  const Case cases[] = {
      {"1080x1920", "2.5", {1080, 1920}, 2.5, nullptr},
      {"390x0", "2", {390, 844}, 2, "screen"},
      {"infx844", "2", {390, 844}, 2, "screen"},
      {"390x844", "nan", {390, 844}, 1, "scale"},
      {"390x844", "inf", {390, 844}, 1, "scale"},
      {"390x844", "0", {390, 844}, 1, "scale"},
      {"390x844", "-2", {390, 844}, 1, "scale"},
      {"390x844", "abc", {390, 844}, 1, "scale"},
      {"390x844", "1e999", {390, 844}, 1, "scale"},
      {"390x844", "1e300", {390, 844}, 1, "scale"},
      {"390x844", "1e-300", {390, 844}, 1, "scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " at " + c.scale);
    // The third argument overwrites the previous case's values, and reload lets Settings::current
    // see them before fromSettings runs.
    setenv("RECLIP_SCREEN", c.screen, 1);
    setenv("RECLIP_SCALE", c.scale, 1);
    foundation::Settings::reload();
    // The recorder starts after reload, so the checked lines are those fromSettings logs.
    foundation::Console::Recorder console;
    const ui::Screen screen = ui::Screen::fromSettings(foundation::Settings::current());
    EXPECT_EQ(screen.bounds().size, c.size);
    EXPECT_EQ(screen.scale(), c.expectedScale);
    if (c.refused) {
      ASSERT_EQ(console.lines().size(), 1u);
      EXPECT_TRUE(console.lines()[0].starts_with("The " + std::string(c.refused) + " setting "))
          << console.lines()[0];
    } else {
      EXPECT_TRUE(console.lines().empty());
    }
  }
}

}  // namespace
