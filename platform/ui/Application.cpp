/*
 * Gives the shared application its foreground state, its end, and a way to hand addresses and
 * files to an outside opener program. `open` and `openDocument` first check their input: an
 * openable scheme with the opener found, or a file that resolves to a place inside Documents.
 * `launchOpener` then spawns the opener with that input as its single argument and waits for it on
 * a utility queue. Every outcome, a refusal included, reaches the caller through `complete`, which
 * posts to the main queue. The background and foreground moves post their notifications only when
 * the state really changes.
 */
#include "platform/ui/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"

extern char** environ;

namespace ui {

namespace {

bool isOpenableScheme(const std::string& scheme) {
  // The comparison is exact and case-sensitive.
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool isExecutable(const std::filesystem::path& path) {
  // An error from the file check reads as not a regular file, so a missing or unreadable path is
  // simply not executable.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Whether `posix_spawnp` would find `program`: a path as given, a bare name on $PATH.
bool isInstalled(const std::string& program) {
  // A name containing a slash is taken as a path, relative or absolute, and is not searched for.
  if (program.find('/') != std::string::npos)
    return isExecutable(program);
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  // Walks $PATH one entry at a time; empty entries are skipped, and an unset PATH searches
  // nothing.
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && isExecutable(std::filesystem::path(dir) / program))
      return true;
  }
  return false;
}

// Starts `program` with `argument` as its one argument, stdin from /dev/null.
// Returns the child's id, or none when it could not start.
std::optional<pid_t> spawn(const std::string& program, const std::string& argument) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv[0] is the program name itself, and the argument travels as one element, so spaces or
  // shell characters in it are never split or interpreted.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno; any non-zero value counts as
  // not started.
  int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0)
    return std::nullopt;
  return pid;
}

bool waitForSuccess(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; any other failure, such as a child already reaped,
  // counts as failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  // Success requires a normal exit with status 0; a child killed by a signal fails.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void complete(std::function<void(bool)> completion, bool success) {
  if (!completion)
    return;
  // Posts even when the result is already known, so a completion always runs later on the main
  // queue and never inside the call to `open`.
  dispatch::Queue::main().async(
      [completion = std::move(completion), success] { completion(success); });
}

// Starts the opener on `argument` and reports its exit on the main queue.
void launchOpener(const std::string& argument, std::function<void(bool)> completion) {
  // Read at each launch, so a changed setting applies to the next open.
  const std::string opener = Application::openerProgram();
  std::optional<pid_t> child = spawn(opener, argument);
  if (!child) {
    foundation::Console::log("Cannot start " + opener + " to open " + argument);
    complete(std::move(completion), false);
    return;
  }
  // Reaped off the main thread: a browser's opener may take a while to return.
  dispatch::Queue::global(dispatch::QualityOfService::utility)
      .async([pid = *child, completion = std::move(completion)]() mutable {
        complete(std::move(completion), waitForSuccess(pid));
      });
}

// The file's path with links and dots resolved, when it lies inside
// Documents; none for anything else, Documents itself included.
std::optional<std::filesystem::path> documentPath(const foundation::URL& url) {
  const std::optional<std::filesystem::path> documents = foundation::AppContainer::documents();
  if (!url.isFileURL() || !documents)
    return std::nullopt;
  std::error_code error;
  // Both sides are resolved the same way, so a link or a `..` is judged by where it really leads.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(*documents, error);
  if (error)
    return std::nullopt;
  std::filesystem::path file = std::filesystem::weakly_canonical(url.filePath(), error);
  if (error)
    return std::nullopt;
  const std::filesystem::path inside = file.lexically_relative(folder);
  if (inside.empty() || inside == "." || *inside.begin() == "..")
    return std::nullopt;
  return file;
}

}  // namespace

Application& Application::shared() {
  // A function-local static, so it is built on first use and there is one instance for the
  // process.
  static Application application;
  return application;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void Application::enterBackground() {
  assert(dispatch::RunLoop::main().isCurrentThread() && "Application is main-thread only");
  // Returns before posting when the state repeats, so observers see one notification per change.
  if (state_ == ApplicationState::background)
    return;
  state_ = ApplicationState::background;
  foundation::NotificationCenter::defaultCenter().post(didEnterBackgroundNotification);
}

void Application::enterForeground() {
  assert(dispatch::RunLoop::main().isCurrentThread() && "Application is main-thread only");
  if (state_ == ApplicationState::active)
    return;
  // Posted while still in the background, as the name says; active after.
  foundation::NotificationCenter::defaultCenter().post(willEnterForegroundNotification);
  state_ = ApplicationState::active;
}

void Application::terminate() {
  // Set before the loop stops, so code running in the loop's last turn already sees it.
  terminating_ = true;
  dispatch::RunLoop::main().stop();
}

std::string Application::openerProgram() {
  return foundation::Settings::current().value("opener").value_or("xdg-open");
}

bool Application::canOpenURL(const foundation::URL& url) const {
  // The scheme is checked first, so an address that cannot be opened never causes a scan of $PATH.
  return isOpenableScheme(url.scheme()) && isInstalled(openerProgram());
}

void Application::open(const foundation::URL& url, std::function<void(bool)> completion) {
  if (!canOpenURL(url)) {
    // Refused without spawning; the completion still arrives on the main queue, with false.
    complete(std::move(completion), false);
    return;
  }
  launchOpener(url.absoluteString(), std::move(completion));
}

void Application::openDocument(const foundation::URL& fileURL,
                               std::function<void(bool)> completion) {
  std::optional<std::filesystem::path> path = documentPath(fileURL);
  if (!path) {
    foundation::Console::log("Not opening " + fileURL.absoluteString() +
                             ": only files in Documents are opened");
    complete(std::move(completion), false);
    return;
  }
  // The resolved path, not the URL, is handed on, so the opener gets the same file the check
  // approved.
  launchOpener(path->string(), std::move(completion));
}

}  // namespace ui
