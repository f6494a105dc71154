#include "platform/media/MpvLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace media {
namespace {

// A library that is missing, or one that is there but is not libmpv, is an
// error naming what is missing instead of a table with holes in it.
TEST(MpvLibraryTest, OpensLibmpvOrSaysWhatIsMissing) {
  struct Case {
    std::string library;
    std::string missing;  // in the error; empty when it opens
  };
  const std::vector<Case> cases = {
      {MpvLibrary::soname(), ""},
      {"libmpv.so.999", "libmpv.so.999"},
      {"libc.so.6", "mpv_create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    const foundation::Result<MpvLibrary> opened = MpvLibrary::open(c.library);
    if (c.missing.empty()) {
      ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription;
      EXPECT_NE(opened->renderContextFree, nullptr);
      EXPECT_NE(opened->create, nullptr);
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_NE(opened.error().localizedDescription.find(c.missing), std::string::npos)
          << opened.error().localizedDescription;
    }
  }
}

}  // namespace
}  // namespace media
