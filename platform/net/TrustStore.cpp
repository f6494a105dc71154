#include "platform/net/TrustStore.h"

#include <curl/curl.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/Settings.h"

namespace net {
namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
  if (caFile != caFile_ || !bundle_) {
    // A newline between the two keeps the last PEM block of the first intact.
    auto combined = std::make_shared<std::string>(contentsOf(systemBundlePath()));
    *combined += '\n';
    *combined += contentsOf(caFile);
    caFile_ = caFile;
    bundle_ = std::move(combined);
  }
  return bundle_;
}

}  // namespace net
