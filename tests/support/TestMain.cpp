#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/CaseReset.h"
#include "tests/support/EarlierLaunch.h"
#include "tests/support/TemporaryHome.h"

// Fontconfig keeps a few bytes of its parsed configuration unreachable for
// the life of the process, and SRT (which FFmpeg brings in) an object it makes
// when loaded; neither is ours to fix, nor a leak that grows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libsrt-gnutls.so\n";
}

namespace {

std::map<std::string, std::string> environmentNow() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos)
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

// Each case starts as a fresh process would: a container of its own (so cases
// never see each other's files, nor the user's), the environment the program
// started with, and the process-wide state of every linked layer put back.
class FreshCase : public testing::EmptyTestEventListener {
 public:
  FreshCase() : environment_(environmentNow()) {}

  void OnTestStart(const testing::TestInfo&) override {
    restoreEnvironment();
    if (!testsupport::isEarlierLaunch())
      home_ = std::make_unique<testsupport::TemporaryHome>();
    foundation::Bundle::reloadMain();
    foundation::Settings::reload();
    foundation::UserDefaults::reloadStandard();
    testsupport::CaseReset::runAll();
  }

  void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

 private:
  void restoreEnvironment() const {
    for (const auto& [name, value] : environmentNow()) {
      if (!environment_.contains(name))
        unsetenv(name.c_str());
    }
    for (const auto& [name, value] : environment_)
      setenv(name.c_str(), value.c_str(), 1);
    tzset();
  }

  const std::map<std::string, std::string> environment_;
  std::unique_ptr<testsupport::TemporaryHome> home_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshCase);
  return RUN_ALL_TESTS();
}
