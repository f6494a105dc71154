/*
 * Tests loading a shared library by name and binding its functions into function pointers. bind
 * records a missing symbol instead of failing at once, and bindings() then reports it, so callers
 * bind everything and check once.
 */
#include "platform/foundation/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedLibraryTest, BindsTheFunctionsOfALibraryOpenedOnDemand) {
  // cos(0) is exactly 1, so the pointer really reached the library's cos.
  auto library = foundation::SharedLibrary::open("libm.so.6");
  ASSERT_TRUE(library.ok()) << library.error().description();
  double (*cosine)(double) = nullptr;
  library->bind(cosine, "cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0), 1);
  EXPECT_TRUE(library->bindings().ok());
}

TEST(SharedLibraryTest, AMissingLibraryOrSymbolIsAnErrorThatNamesIt) {
  auto missing = foundation::SharedLibrary::open("libreclip-absent.so.1");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().domain, "NSCocoaErrorDomain");
  EXPECT_EQ(missing.error().code, 3587);
  // The text opens with a fixed sentence naming the library, then carries the loader's own message
  // in parentheses.
  EXPECT_EQ(missing.error().localizedDescription.rfind(
                "The library “libreclip-absent.so.1” couldn’t be loaded (", 0),
            0u)
      << missing.error().localizedDescription;
  EXPECT_NE(missing.error().localizedDescription.find("cannot open shared object file"),
            std::string::npos);

  auto library = foundation::SharedLibrary::open("libm.so.6");
  ASSERT_TRUE(library.ok());
  double (*absent)(double) = nullptr;
  double (*cosine)(double) = nullptr;
  // A failed bind leaves the pointer null and does not stop the next bind from succeeding.
  library->bind(absent, "reclip_absent_function");
  library->bind(cosine, "cos");
  EXPECT_EQ(absent, nullptr);
  EXPECT_NE(cosine, nullptr);
  const foundation::Status bound = library->bindings();
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error().code, 3587);
  EXPECT_EQ(bound.error().localizedDescription,
            "The library “libm.so.6” couldn’t be loaded (undefined symbol: "
            "reclip_absent_function).");
}

}  // namespace
