#include "platform/net/TrustStore.h"

#include <curl/curl.h>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"

namespace net {
namespace {

// libcurl knows where this system keeps its roots.
std::string systemBundlePath() {
  std::string path = "/etc/ssl/certs/ca-certificates.crt";
  if (CURL* probe = curl_easy_init()) {
    char* builtIn = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn)
      path = builtIn;
    curl_easy_cleanup(probe);
  }
  return path;
}

// The system's roots followed by those of `caFile`; none, after a console line,
// when `caFile` cannot be read, so that only the system's roots are trusted.
std::shared_ptr<const std::string> combinedBundle(const std::string& caFile) {
  auto extra = foundation::FileManager::contentsOf(caFile);
  if (!extra) {
    foundation::Console::log("Settings: caFile " + caFile + " cannot be read (" +
                             extra.error().localizedDescription +
                             "); only the system's certificates are trusted.");
    return nullptr;
  }
  auto system = foundation::FileManager::contentsOf(systemBundlePath());
  auto combined = std::make_shared<std::string>();
  if (system)
    combined->assign(system->begin(), system->end());
  // A newline between the two keeps the last PEM block of the first intact.
  *combined += '\n';
  combined->append(extra->begin(), extra->end());
  return combined;
}

}  // namespace

TrustStore& TrustStore::shared() {
  static TrustStore store;
  return store;
}

std::shared_ptr<const std::string> TrustStore::bundle() {
  std::string caFile = foundation::Settings::current().text("caFile");
  std::lock_guard lock(mutex_);
  if (caFile.empty())
    return nullptr;
  if (caFile != caFile_) {
    caFile_ = caFile;
    bundle_ = combinedBundle(caFile);
  }
  return bundle_;
}

}  // namespace net
