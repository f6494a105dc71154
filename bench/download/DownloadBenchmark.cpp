// Fetches a large file from the loopback server, which runs in a process of
// its own, three ways, each a whole process timed from its start to its exit
// and in turns with the `curl` program: the whole repost path (link, index
// lookup, download, copy into Documents, cover attempt, info lookup) and
// net::DownloadClient alone. Then the peak memory of a repost in a fresh
// process for three file sizes.
//
//   download_bench       runs everything and prints the figures
//   download_bench --repost <server port>
//                        reposts the file the server's index names and
//                        prints its peak RSS in KiB
//   download_bench --download <address>
//                        downloads the file at the address into Documents

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/PairedRuns.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"
#include "platform/net/DownloadClient.h"
#include "retrieval/MediaManager.h"
#include "tests/support/LookupServer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LookupServer;

constexpr std::uint64_t kMegabyte = 1'000'000;
constexpr int kRounds = 5;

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

int repostMain(int port) {
  FILE* results = resultsStreamSilencingConsole();
  dispatch::RunLoop::main();
  useLookupServerAt(port);
  if (!repost("https://127.0.0.1:" + std::to_string(port) + "/s/1"))
    return 1;
  std::fprintf(results, "%ld\n", peakResidentKiB());
  return 0;
}

int downloadMain(const std::string& address) {
  resultsStreamSilencingConsole();
  dispatch::RunLoop::main();
  auto file = downloadWithClient(address);
  if (!file)
    return 1;
  fs::remove(*file);
  return 0;
}

// The loopback server in a child process, told over a pipe which file the
// index names ("<path>\n", answered "ok\n"); it stops when the pipe closes.
class ServerProcess {
 public:
  ServerProcess() {
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0)
      std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      close(commands[1]);
      close(answers[0]);
      _exit(serve(commands[0], answers[1]));
    }
    close(commands[0]);
    close(answers[1]);
    commands_ = fdopen(commands[1], "w");
    answers_ = fdopen(answers[0], "r");
    char ca[4096] = {};
    if (std::fscanf(answers_, "%d %4095s", &port_, ca) != 2)
      std::exit(1);
    caFile_ = ca;
  }
  ~ServerProcess() {
    std::fclose(commands_);
    std::fclose(answers_);
    waitpid(pid_, nullptr, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  const std::string& caFile() const { return caFile_; }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  void serveRepostOf(const std::string& path) {
    std::fprintf(commands_, "%s\n", path.c_str());
    std::fflush(commands_);
    char ok[8] = {};
    if (std::fscanf(answers_, "%7s", ok) != 1)
      std::exit(1);
  }

 private:
  static int serve(int commandFd, int answerFd) {
    FILE* commands = fdopen(commandFd, "r");
    FILE* answers = fdopen(answerFd, "w");
    LookupServer server;
    for (std::uint64_t size : {1u, 50u, 200u})
      server.setRoute("/" + std::to_string(size) + "mb.mp4", paddedVideo(size * kMegabyte));
    std::fprintf(answers, "%d %s\n", server.port(), server.caFile().c_str());
    std::fflush(answers);
    char path[256];
    while (std::fscanf(commands, "%255s", path) == 1) {
      serveRepost(server, path);
      std::fprintf(answers, "ok\n");
      std::fflush(answers);
    }
    return 0;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string caFile_;
  FILE* commands_ = nullptr;
  FILE* answers_ = nullptr;
};

// Runs `arguments` to its exit with its output kept as the returned text;
// none when it fails.
std::optional<std::string> outputOf(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0)
    return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    if (!freopen("/dev/null", "w", stderr))
      _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

double timeProcess(const char* what, const std::vector<std::string>& arguments) {
  return bench::timeOrExit(what, [&] { return outputOf(arguments).has_value(); });
}

// Peak RSS of a fresh process that reposts the file at `filePath`, in KiB.
long peakRSSOfRepost(const std::string& self, ServerProcess& server, const std::string& filePath) {
  server.serveRepostOf(filePath);
  auto output = outputOf({self, "--repost", std::to_string(server.port())});
  return output ? std::atol(output->c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--repost")
    return repostMain(std::atoi(argv[2]));
  if (argc == 3 && std::string(argv[1]) == "--download")
    return downloadMain(argv[2]);

  std::string home = (fs::temp_directory_path() / "download-bench-XXXXXX").string();
  if (!mkdtemp(home.data()))
    return 1;
  setenv("RECLIP_HOME", home.c_str(), 1);
  int result = 0;
  {
    // Started before this process has any thread of its own.
    ServerProcess server;
    setenv("RECLIP_CA_FILE", server.caFile().c_str(), 1);
    useLookupServerAt(server.port());
    const std::string self = argv[0];
    const std::string big = server.url("/200mb.mp4");
    const std::string out =
        (fs::temp_directory_path() / ("download-bench-curl-" + std::to_string(getpid()))).string();
    const std::vector<std::string> curl = {"curl",      "--silent", "--fail",
                                           "--http1.1", "--cacert", server.caFile(),
                                           "--output",  out,        big};
    const std::vector<std::string> client = {self, "--download", big};
    const std::vector<std::string> run = {self, "--repost", std::to_string(server.port())};

    // Warm every path once (page cache, TLS setup), then alternate.
    server.serveRepostOf("/200mb.mp4");
    timeProcess("the repost run", run);
    timeProcess("DownloadClient", client);
    timeProcess("the curl program", curl);
    const std::string load = bench::loadAverage();
    const bench::Pairs runPairs = bench::interleave(
        kRounds, [&] { return timeProcess("the repost run", run); },
        [&] { return timeProcess("the curl program", curl); });
    const bench::Pairs clientPairs = bench::interleave(
        kRounds, [&] { return timeProcess("DownloadClient", client); },
        [&] { return timeProcess("the curl program", curl); });
    fs::remove(out);
    std::printf("200 MB file over loopback HTTPS, each side a whole process, load average %s\n",
                load.c_str());
    std::printf(" the repost run against curl:\n");
    bench::printPairs(stdout, "repost run", "curl program", runPairs, 1.10);
    std::printf(" net::DownloadClient against curl:\n");
    bench::printPairs(stdout, "DownloadClient", "curl program", clientPairs, 1.10);

    long rss1 = peakRSSOfRepost(self, server, "/1mb.mp4");
    long rss50 = peakRSSOfRepost(self, server, "/50mb.mp4");
    long rss200 = peakRSSOfRepost(self, server, "/200mb.mp4");
    std::printf("peak RSS of a fresh process reposting:\n");
    std::printf("  1 MB    %ld KiB\n  50 MB   %ld KiB\n  200 MB  %ld KiB\n", rss1, rss50, rss200);
    std::printf("  growth from 50 MB to 200 MB: %ld KiB\n", rss200 - rss50);
    if (rss1 < 0 || rss50 < 0 || rss200 < 0)
      result = 1;
  }
  fs::remove_all(home);
  return result;
}
