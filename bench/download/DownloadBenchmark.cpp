// Fetches a large file from the loopback server three ways, side by side: the
// whole repost path (link, index lookup, download, copy into Documents, cover
// attempt, info lookup), net::DownloadClient alone, and the `curl` program.
// Then the peak memory of a repost in a fresh process for two file sizes.
//
//   download_bench       runs everything and prints the figures
//   download_bench --child <server port>
//                        reposts the file the server's index names and
//                        prints its peak RSS in KiB

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"
#include "platform/net/DownloadClient.h"
#include "retrieval/MediaManager.h"
#include "tests/support/LookupServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::LookupServer;

constexpr std::uint64_t kMegabyte = 1'000'000;
constexpr int kRounds = 3;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Downloads `address` into Documents; the stored file, or none on failure.
std::optional<fs::path> downloadWithClient(const std::string& address) {
  std::optional<net::DownloadResponse> outcome;
  net::DownloadClient::shared().download(address)->validate().response(
      dispatch::Queue::main(), [&](const net::DownloadResponse& r) { outcome = r; });
  dispatch::RunLoop::main().runUntil([&] { return outcome.has_value(); }, dispatch::seconds(600));
  if (!outcome || outcome->error || !outcome->fileURL)
    return std::nullopt;
  return outcome->fileURL->filePath();
}

int runAndWait(std::vector<std::string> arguments, bool quiet = true) {
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (quiet)
      freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The wall time of `run`, which says whether it worked; a failure ends the
// benchmark, since its figures would mean nothing.
template <typename Run>
double timeOrExit(const char* what, Run run) {
  auto start = Clock::now();
  const bool worked = run();
  double seconds = secondsSince(start);
  if (!worked) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
  return seconds;
}

double timeClient(const std::string& address) {
  return timeOrExit("DownloadClient", [&] {
    auto file = downloadWithClient(address);
    if (file)
      fs::remove(*file);
    return file.has_value();
  });
}

// A real video (its index at the front) padded to `size` bytes, so the cover
// step does what it does for a real download.
LookupServer::Answer paddedVideo(std::uint64_t size) {
  auto video = foundation::FileManager::contentsOf(fs::path(RECLIP_FIXTURES_DIR) / "media" /
                                                   "testsrc2-320x240-30fps-2s-faststart.mp4");
  if (!video) {
    std::fprintf(stderr, "%s\n", video.error().description().c_str());
    std::exit(1);
  }
  std::string body(video->begin(), video->end());
  body.resize(std::max<std::uint64_t>(size, body.size()), '\0');
  return LookupServer::Answer::text(200, std::move(body));
}

// Points the lookup settings at `port` and the index answer at `filePath`.
void serveRepost(LookupServer& server, const std::string& filePath) {
  server.setRoute("/index", LookupServer::Answer::json(
                                200, R"({"video": [")" + server.url(filePath) + R"("]})"));
  server.setRoute("/info/index",
                  LookupServer::Answer::json(200, R"({"statistics": {"play_count": 1}})"));
}

void useLookupServerAt(int port) {
  setenv("RECLIP_API_HOST", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  setenv("RECLIP_INDEX_API_KEY", "bench-index-key", 1);
  setenv("RECLIP_INFO_API_KEY", "bench-info-key", 1);
  foundation::Settings::reload();
}

// One repost run from a share link to the filled record; false on failure.
bool repost(const std::string& link) {
  std::shared_ptr<store::Video> video;
  retrieval::MediaManager::shared()->fetchVideo(
      link, [&](std::shared_ptr<store::Video> filled) { video = std::move(filled); });
  dispatch::RunLoop::main().runUntil([&] { return video != nullptr; }, dispatch::seconds(600));
  for (const auto& entry : fs::directory_iterator(*foundation::AppContainer::documents()))
    fs::remove(entry.path());
  return video != nullptr;
}

double timeRepost(const std::string& link) {
  return timeOrExit("the repost run", [&] { return repost(link); });
}

double timeCurlProgram(const std::string& address, const fs::path& caFile) {
  fs::path out = fs::temp_directory_path() / ("download-bench-curl-" + std::to_string(getpid()));
  return timeOrExit("the curl program", [&] {
    int status = runAndWait({"curl", "--silent", "--fail", "--http1.1", "--cacert", caFile.string(),
                             "--output", out.string(), address});
    fs::remove(out);
    return status == 0;
  });
}

// Peak RSS of a fresh process that reposts the file at `filePath`, in KiB.
long peakRSSOfChildRepost(const std::string& self, LookupServer& server,
                          const std::string& filePath) {
  serveRepost(server, filePath);
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(self.c_str(), self.c_str(), "--child", std::to_string(server.port()).c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[64] = {};
  ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atol(buffer) : -1;
}

// This process's own peak resident size: VmHWM starts anew at exec, while
// getrusage would count the forking parent's pages too.
long peakResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
      break;
  }
  std::fclose(status);
  return kib;
}

// The app's console lines go to /dev/null; the figures to the returned stream.
FILE* resultsStreamSilencingConsole() {
  FILE* results = fdopen(dup(STDOUT_FILENO), "w");
  if (!freopen("/dev/null", "w", stdout))
    std::exit(1);
  return results;
}

int childMain(int port) {
  FILE* results = resultsStreamSilencingConsole();
  dispatch::RunLoop::main();
  useLookupServerAt(port);
  if (!repost("https://127.0.0.1:" + std::to_string(port) + "/s/1"))
    return 1;
  std::fprintf(results, "%ld\n", peakResidentKiB());
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child")
    return childMain(std::atoi(argv[2]));

  FILE* results = resultsStreamSilencingConsole();
  std::string home = (fs::temp_directory_path() / "download-bench-XXXXXX").string();
  if (!mkdtemp(home.data()))
    return 1;
  setenv("RECLIP_HOME", home.c_str(), 1);
  dispatch::RunLoop::main();
  int result = 0;
  {
    LookupServer server;
    for (std::uint64_t size : {1u, 50u, 200u})
      server.setRoute("/" + std::to_string(size) + "mb.mp4", paddedVideo(size * kMegabyte));
    std::string big = server.url("/200mb.mp4");
    useLookupServerAt(server.port());
    const std::string link = server.url("/s/1");

    // Warm every path once (page cache, TLS setup), then alternate.
    serveRepost(server, "/1mb.mp4");
    timeRepost(link);
    timeClient(server.url("/1mb.mp4"));
    timeCurlProgram(server.url("/1mb.mp4"), server.caFile());
    serveRepost(server, "/200mb.mp4");
    std::vector<double> whole, client, program;
    for (int round = 0; round < kRounds; ++round) {
      whole.push_back(timeRepost(link));
      client.push_back(timeClient(big));
      program.push_back(timeCurlProgram(big, server.caFile()));
    }
    double run = median(whole), ours = median(client), theirs = median(program);
    std::fprintf(results, "200 MB file, median of %d:\n", kRounds);
    std::fprintf(results, "  repost run           %.3f s  (%.0f MB/s)\n", run, 200 / run);
    std::fprintf(results, "  net::DownloadClient  %.3f s  (%.0f MB/s)\n", ours, 200 / ours);
    std::fprintf(results, "  curl program         %.3f s  (%.0f MB/s)\n", theirs, 200 / theirs);
    std::fprintf(results, "  ratio, repost run / curl   %.2f  (goal <= 1.10)\n", run / theirs);
    std::fprintf(results, "  ratio, client / curl       %.2f\n", ours / theirs);

    long rss1 = peakRSSOfChildRepost(argv[0], server, "/1mb.mp4");
    long rss50 = peakRSSOfChildRepost(argv[0], server, "/50mb.mp4");
    long rss200 = peakRSSOfChildRepost(argv[0], server, "/200mb.mp4");
    std::fprintf(results, "peak RSS of a fresh process reposting:\n");
    std::fprintf(results, "  1 MB    %ld KiB\n  50 MB   %ld KiB\n  200 MB  %ld KiB\n", rss1, rss50,
                 rss200);
    std::fprintf(results, "  growth from 50 MB to 200 MB: %ld KiB\n", rss200 - rss50);
    if (rss1 < 0 || rss50 < 0 || rss200 < 0)
      result = 1;
  }
  fs::remove_all(home);
  return result;
}
