#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/foundation/PosixError.h"
#include "platform/foundation/UUID.h"

namespace foundation {
namespace {

constexpr std::size_t copyChunkSize = 1 << 20;

// Closes a descriptor when the scope ends, whatever road leaves it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the errno of a failed close (late write errors show here).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 with errno set on failure.
ssize_t readSome(int fd, std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR)
      continue;
    return got;
  }
}

int syncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return errno;
  return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// A hidden name beside `destination` no other writer can pick.
std::filesystem::path temporaryPathFor(const std::filesystem::path& destination) {
  std::string name = ".";
  name += destination.filename().string();
  name += ".tmp-";
  name += UUID().uuidString();
  return destination.parent_path() / name;
}

// A new file beside `destination` that only this process knows of, written and
// then renamed over the destination, or removed when anything goes wrong.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& destination)
      : destination_(destination),
        path_(temporaryPathFor(destination)),
        fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
    if (!fd_.valid())
      openError_ = errno;
  }
  ~TemporaryFile() {
    if (!committed_) {
      if (fd_.valid())
        fd_.close();
      ::unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status openStatus() const {
    if (openError_ != 0)
      return posixError(openError_, destination_);
    return {};
  }
  Status write(const std::uint8_t* data, std::size_t size) {
    if (int error = writeAll(fd_.get(), data, size))
      return posixError(error, destination_);
    return {};
  }
  // Flushes the data to disk, renames it over the destination and flushes the
  // folder so the rename itself survives a crash.
  Status commit() {
    if (::fsync(fd_.get()) != 0)
      return posixError(errno, destination_);
    if (int error = fd_.close())
      return posixError(error, destination_);
    if (::rename(path_.c_str(), destination_.c_str()) != 0) {
      return posixError(errno, destination_);
    }
    committed_ = true;
    if (int error = syncFolder(folderOf(destination_)))
      return posixError(error, destination_);
    return {};
  }

 private:
  static std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  }

  std::filesystem::path destination_;
  std::filesystem::path path_;
  FileDescriptor fd_;
  int openError_ = 0;
  bool committed_ = false;
};

// `text` cut to at most `length` bytes, never inside a UTF-8 character.
std::string cutOnCharacterBoundary(std::string text, std::size_t length) {
  if (text.size() <= length)
    return text;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  text.resize(length);
  return text;
}

// `name` itself for 0, else "stem-<number>.ext"; the stem is shortened so the
// whole fits in one file name, keeping the extension unless it alone is too long.
std::string numberedName(const std::filesystem::path& name, int number) {
  std::string stem = name.stem().string();
  std::string extension = name.extension().string();
  const std::string tag = number > 0 ? "-" + std::to_string(number) : "";
  if (extension.size() + tag.size() >= NAME_MAX) {
    stem += extension;
    extension.clear();
  }
  return cutOnCharacterBoundary(std::move(stem), NAME_MAX - tag.size() - extension.size()) + tag +
         extension;
}

}  // namespace

Result<Bytes> FileManager::contentsOf(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return posixError(errno, path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return posixError(errno, path);
  if (S_ISDIR(info.st_mode))
    return posixError(EISDIR, path);
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = readSome(fd.get(), buffer, sizeof buffer);
    if (got < 0)
      return posixError(errno, path);
    if (got == 0)
      break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

Status FileManager::writeAtomically(const Bytes& bytes, const std::filesystem::path& path) {
  TemporaryFile file(path);
  if (Status status = file.openStatus(); !status)
    return status;
  if (Status status = file.write(bytes.data(), bytes.size()); !status)
    return status;
  return file.commit();
}

Status FileManager::copyAtomically(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid())
    return posixError(errno, from);
  struct stat info {};
  if (::fstat(source.get(), &info) != 0)
    return posixError(errno, from);
  if (S_ISDIR(info.st_mode))
    return posixError(EISDIR, from);

  TemporaryFile file(to);
  if (Status status = file.openStatus(); !status)
    return status;
  Bytes chunk(copyChunkSize);
  for (;;) {
    const ssize_t got = readSome(source.get(), chunk.data(), chunk.size());
    if (got < 0)
      return posixError(errno, from);
    if (got == 0)
      break;
    if (Status status = file.write(chunk.data(), static_cast<std::size_t>(got)); !status) {
      return status;
    }
  }
  return file.commit();
}

Status FileManager::linkOrCopyAtomically(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  {
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid())
      return posixError(errno, from);
    // The link shares the data, so it must be on disk before the name is.
    if (::fsync(source.get()) != 0)
      return posixError(errno, from);
  }
  if (::link(from.c_str(), to.c_str()) == 0) {
    const auto folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    if (int error = syncFolder(folder))
      return posixError(error, to);
    return {};
  }
  const int error = errno;
  if (error != EXDEV && error != EPERM && error != EMLINK && error != ENOTSUP)
    return posixError(error, to);
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ignored)))
    return posixError(EEXIST, to);
  return copyAtomically(from, to);
}

std::filesystem::path FileManager::freeFileName(const std::filesystem::path& directory,
                                                const std::string& name) {
  std::error_code error;
  for (int number = 0;; ++number) {
    std::filesystem::path candidate = directory / numberedName(name, number);
    // A dangling link still takes its name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
      return candidate;
  }
}

}  // namespace foundation
