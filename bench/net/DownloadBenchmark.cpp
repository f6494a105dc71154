// Downloads a large file from the loopback server through net::DownloadClient
// and with the `curl` program, side by side, then the peak memory of a
// download in a fresh process for two file sizes.
//
//   net_bench            runs everything and prints the figures
//   net_bench --child <address>
//                        downloads one file and prints its peak RSS in KiB

#include <stdlib.h>
#include <sys/resource.h>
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
#include "platform/net/DownloadClient.h"
#include "tests/support/LookupServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::LookupServer;

// Decimal megabytes, so the 200 MB route is 200,000,000 bytes, and the MB/s figures printed below
// are this same unit.
constexpr std::uint64_t kMegabyte = 1'000'000;
// With three rounds, the median is the middle of the three sorted timings: index 1.
constexpr int kRounds = 3;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Downloads `address` into Documents; the stored file, or none on failure.
std::optional<fs::path> downloadWithClient(const std::string& address) {
  // The response handler is queued on the main queue, so it only runs while the main run loop is
  // pumped below.
  std::optional<net::DownloadResponse> outcome;
  net::DownloadClient::shared().download(address)->validate().response(
      dispatch::Queue::main(), [&](const net::DownloadResponse& r) { outcome = r; });
  // Spins the main run loop until the handler has stored a response, giving up after 600 seconds
  // with `outcome` still empty.
  dispatch::RunLoop::main().runUntil([&] { return outcome.has_value(); }, dispatch::seconds(600));
  // A timeout, a reported error or a response without a stored file all count as failure.
  if (!outcome || outcome->error || !outcome->fileURL)
    return std::nullopt;
  return outcome->fileURL->filePath();
}

// Runs a program found on PATH and waits for it. The result is its exit status, -1 if a signal
// ended it, or 127 if exec failed.
int runAndWait(std::vector<std::string> arguments, bool quiet = true) {
  std::vector<char*> argv;
  // The char pointers point into `arguments`, which is a by-value copy that lives until the call
  // returns.
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (quiet)
      freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. `_exit` leaves the forked copy without running the parent's
    // exit handlers or flushing its stdio buffers.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times only the download; the file is removed afterwards and outside the timing. A failed
// download ends the whole benchmark.
double timeClient(const std::string& address) {
  auto start = Clock::now();
  auto file = downloadWithClient(address);
  double seconds = secondsSince(start);
  if (!file) {
    std::fprintf(stderr, "DownloadClient failed\n");
    std::exit(1);
  }
  fs::remove(*file);
  return seconds;
}

double timeCurlProgram(const std::string& address, const fs::path& caFile) {
  fs::path out = fs::temp_directory_path() / ("net-bench-curl-" + std::to_string(getpid()));
  auto start = Clock::now();
  // `--fail` makes an HTTP error a nonzero exit, and `--cacert` lets curl trust the loopback
  // server's certificate. The timing includes starting the curl process.
  int status = runAndWait({"curl", "--silent", "--fail", "--http1.1", "--cacert", caFile.string(),
                           "--output", out.string(), address});
  double seconds = secondsSince(start);
  fs::remove(out);
  if (status != 0) {
    std::fprintf(stderr, "curl failed (%d)\n", status);
    std::exit(1);
  }
  return seconds;
}

// Peak RSS of a fresh process that downloads `address`, in KiB.
long peakRSSOfChildDownload(const std::string& self, const std::string& address) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return -1;
  pid_t child = fork();
  if (child == 0) {
    // The child's stdout becomes the pipe's write end, so the line childMain prints reaches the
    // parent.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(self.c_str(), self.c_str(), "--child", address.c_str(), nullptr);
    _exit(127);
  }
  // With the parent's copy of the write end closed, read returns 0 rather than blocking if the
  // child exits without printing.
  close(pipeFds[1]);
  char buffer[64] = {};
  // Reads at most 63 bytes, so the zeroed buffer stays NUL-terminated for atol.
  ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // -1 whenever the pipe gave nothing or the child did not exit with status 0.
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atol(buffer) : -1;
}

int childMain(const std::string& address) {
  dispatch::RunLoop::main();
  auto file = downloadWithClient(address);
  if (!file)
    return 1;
  fs::remove(*file);
  rusage usage{};
  // On Linux ru_maxrss is in kilobytes, which is what the parent prints as KiB.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // With an even count this picks the upper of the two middle values.
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode, started by peakRSSOfChildDownload. It inherits RECLIP_HOME from the parent.
  if (argc == 3 && std::string(argv[1]) == "--child")
    return childMain(argv[2]);

  std::string home = (fs::temp_directory_path() / "net-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  if (!mkdtemp(home.data()))
    return 1;
  setenv("RECLIP_HOME", home.c_str(), 1);
  dispatch::RunLoop::main();
  int result = 0;
  {
    // Scoped so the server is destroyed before its files' folder is removed.
    LookupServer server;
    for (std::uint64_t size : {1u, 50u, 200u})
      server.setRoute("/" + std::to_string(size) + "mb.mp4",
                      LookupServer::Answer::file(size * kMegabyte));
    std::string big = server.url("/200mb.mp4");

    // Warm both paths once (page cache, TLS setup), then alternate.
    timeClient(server.url("/1mb.mp4"));
    // Warm-up downloads of the 1 MB file, not recorded.
    timeCurlProgram(server.url("/1mb.mp4"), server.caFile());
    std::vector<double> client, program;
    // Alternating the two tools spreads any drift in machine load over both.
    for (int round = 0; round < kRounds; ++round) {
      client.push_back(timeClient(big));
      program.push_back(timeCurlProgram(big, server.caFile()));
    }
    double ours = median(client), theirs = median(program);
    std::printf("200 MB download, median of %d:\n", kRounds);
    // For example, 0.5 s gives 200 / 0.5 = 400 MB/s.
    std::printf("  net::DownloadClient  %.3f s  (%.0f MB/s)\n", ours, 200 / ours);
    std::printf("  curl program         %.3f s  (%.0f MB/s)\n", theirs, 200 / theirs);
    std::printf("  ratio                %.2f  (goal <= 1.10)\n", ours / theirs);

    // Each download runs in a fresh process, so no earlier download in this process raises the
    // peak.
    long rss1 = peakRSSOfChildDownload(argv[0], server.url("/1mb.mp4"));
    long rss50 = peakRSSOfChildDownload(argv[0], server.url("/50mb.mp4"));
    long rss200 = peakRSSOfChildDownload(argv[0], big);
    std::printf("peak RSS of a fresh process downloading:\n");
    std::printf("  1 MB    %ld KiB\n  50 MB   %ld KiB\n  200 MB  %ld KiB\n", rss1, rss50, rss200);
    // The difference shows whether memory use grows with the file's size.
    std::printf("  growth from 50 MB to 200 MB: %ld KiB\n", rss200 - rss50);
    if (rss1 < 0 || rss50 < 0 || rss200 < 0)
      result = 1;
  }
  fs::remove_all(home);
  return result;
}
