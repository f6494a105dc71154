#include <gtest/gtest.h>

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace {

TEST(FontTest, FacesMapToInstalledFamiliesAndUnknownFacesToNone) {
  struct Case {
    const char* face;
    const char* family;
    int weight;
  };
  const Case cases[] = {{"Avenir-Black", "Lato", 900}, {"Avenir-Medium", "Lato", 500},
                        {"Avenir-Light", "Lato", 300}, {"Avenir-Book", "Lato", 400},
                        {"Avenir-Roman", "Lato", 400}, {"Poppins-Medium", "Manrope", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const auto font = ui::Font::named(c.face, 23.2944);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), c.family);
    EXPECT_EQ(font->weight(), c.weight);
    EXPECT_EQ(font->pointSize(), 23.2944);
  }
  EXPECT_FALSE(ui::Font::named("Avenir-Heavy", 12));
  EXPECT_FALSE(ui::Font::named("", 12));
}

TEST(ScreenTest, SizeSettingParsesOnlyAsWidthByHeight) {
  EXPECT_EQ(ui::Screen::parseSize("390x844"), (ui::Size{390, 844}));
  for (const char* bad : {"", "390", "390x", "x844", "0x844", "390x-1", "390 x 844", "axb"})
    EXPECT_FALSE(ui::Screen::parseSize(bad)) << bad;
  EXPECT_EQ(ui::Screen::main().bounds(), (ui::Rect{0, 0, 390, 844}));
}

}  // namespace
