/*
 * Tests the file helpers that write, copy, link-or-copy and read whole files, plus the container
 * folder lookup and the UUID text form. Each file test writes into a container folder and then
 * lists it with namesIn, so an exact name list checks both the result and that no temporary or
 * partial file remains. That check only holds if the folder starts empty for each test. The
 * size-limit test lowers RLIMIT_FSIZE around two calls and restores it before asserting. The
 * container test changes environment variables in turn and sets RECLIP_HOME back before its last
 * check.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"

namespace foundation {
namespace {

// Copies each char of the text into a byte vector, so "old" becomes three bytes; no terminator is
// added.
Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Sorted because directory_iterator gives no fixed order, so results can be compared with literal
// lists; it lists the folder's direct entries, hidden ones included, so a leftover temporary file
// would show up.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileManagerTest, WritesReadsAndCopiesWholeFiles) {
  const std::filesystem::path folder = *AppContainer::documents();
  // 3 MiB plus 17 bytes makes the length odd, so no power-of-two buffer size divides it; the i *
  // 31 pattern, cut to 8 bits, varies byte by byte (i = 9 gives 279, stored as 23), so a shifted
  // or dropped chunk breaks equality.
  Bytes big(3 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<std::uint8_t>(i * 31);
  // Writing "old" first means the next call must replace an existing file rather than create a new
  // one.
  ASSERT_TRUE(FileManager::writeAtomically(bytesOf("old"), folder / "a.mp4"));
  ASSERT_TRUE(FileManager::writeAtomically(big, folder / "a.mp4"));
  ASSERT_TRUE(FileManager::copyAtomically(folder / "a.mp4", folder / "b.mp4"));
  EXPECT_EQ(*FileManager::contentsOf(folder / "b.mp4"), big);
  // An empty byte vector must still produce a file, which contentsOf then reads as empty rather
  // than failing.
  ASSERT_TRUE(FileManager::writeAtomically({}, folder / "empty"));
  EXPECT_TRUE(FileManager::contentsOf(folder / "empty")->empty());
  // No temporary file is left behind.
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.mp4", "b.mp4", "empty"}));
}

// The new name must keep the bytes after the source is removed, an existing destination must make
// the call fail untouched, and a missing source must not create the destination.
TEST(FileManagerTest, LinkOrCopyGivesANewNameTheBytesAndNeverReplaces) {
  const std::filesystem::path folder = *AppContainer::documents();
  ASSERT_TRUE(FileManager::writeAtomically(bytesOf("video"), folder / "client.mp4"));
  ASSERT_TRUE(FileManager::linkOrCopyAtomically(folder / "client.mp4", folder / "own.mp4"));
  EXPECT_EQ(*FileManager::contentsOf(folder / "own.mp4"), bytesOf("video"));
  // Either name outlives the other.
  std::filesystem::remove(folder / "client.mp4");
  EXPECT_EQ(*FileManager::contentsOf(folder / "own.mp4"), bytesOf("video"));

  ASSERT_TRUE(FileManager::writeAtomically(bytesOf("other"), folder / "taken.mp4"));
  Status taken = FileManager::linkOrCopyAtomically(folder / "own.mp4", folder / "taken.mp4");
  EXPECT_FALSE(taken);
  EXPECT_EQ(*FileManager::contentsOf(folder / "taken.mp4"), bytesOf("other"));
  EXPECT_FALSE(FileManager::linkOrCopyAtomically(folder / "missing.mp4", folder / "new.mp4"));
  EXPECT_FALSE(std::filesystem::exists(folder / "new.mp4"));
}

// A missing file must report the POSIX domain, ENOENT and the system's text for that code.
TEST(FileManagerTest, FailuresAreReadableAndLeaveTheDestinationAsItWas) {
  const std::filesystem::path folder = *AppContainer::documents();
  ASSERT_TRUE(FileManager::writeAtomically(bytesOf("keep me"), folder / "dest.mp4"));

  const Result<Bytes> missing = FileManager::contentsOf(folder / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().domain, "NSPOSIXErrorDomain");
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().localizedDescription, "No such file or directory");
  // Reading a directory must fail rather than return empty bytes.
  EXPECT_FALSE(FileManager::contentsOf(folder));

  const Status vanished = FileManager::copyAtomically(folder / "gone.mp4", folder / "dest.mp4");
  ASSERT_FALSE(vanished);
  EXPECT_EQ(vanished.error().code, ENOENT);
  // A folder as the copy source is refused, and dest.mp4 still holds its old bytes afterwards.
  EXPECT_FALSE(FileManager::copyAtomically(folder, folder / "dest.mp4"));
  // The parent folder does not exist, so the write fails and nothing new appears in folder.
  EXPECT_FALSE(FileManager::writeAtomically(bytesOf("x"), folder / "no such dir" / "f"));
  EXPECT_EQ(*FileManager::contentsOf(folder / "dest.mp4"), bytesOf("keep me"));
  // Only dest.mp4 remains, so none of the failed calls left a temporary file behind.
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"dest.mp4"});
}

// A write that fails half way (here a file size limit, as a full disk would)
// removes the partial copy and keeps the old destination.
TEST(FileManagerTest, FailedWriteMidCopyLeavesNoTrace) {
  const std::filesystem::path folder = *AppContainer::documents();
  // 3 << 20 is 3 MiB of byte 7, three times the 1 MiB limit set below, so the copy must fail
  // partway through.
  ASSERT_TRUE(FileManager::writeAtomically(Bytes(3 << 20, 7), folder / "source.mp4"));
  ASSERT_TRUE(FileManager::writeAtomically(bytesOf("old copy"), folder / "copy.mp4"));

  // Without ignoring SIGXFSZ, going past the size limit would kill the test process; ignored, the
  // write returns EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Lowers only the soft limit to 1 MiB and keeps the hard limit, so the old soft limit can be
  // restored without privileges.
  const rlimit small{1 << 20, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status copy = FileManager::copyAtomically(folder / "source.mp4", folder / "copy.mp4");
  // 2 << 20 is 2 MiB, also over the limit, so the plain write must fail the same way as the copy.
  const Status write = FileManager::writeAtomically(Bytes(2 << 20, 1), folder / "copy.mp4");
  // Restored before any assertion, because an ASSERT that returns early would otherwise leave the
  // limit on for later tests in this process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  for (const Status& status : {copy, write}) {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, EFBIG);
    EXPECT_EQ(status.error().localizedDescription, "File too large");
  }
  EXPECT_EQ(*FileManager::contentsOf(folder / "copy.mp4"), bytesOf("old copy"));
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"copy.mp4", "source.mp4"}));
}

// clip.mp4 and clip-1.mp4 exist and clip-2.mp4 is a dangling symlink, so clip-3.mp4 is expected;
// README has no extension, so the counter goes at the end.
TEST(FileManagerTest, FreeFileNameCountsPastTakenNames) {
  const std::filesystem::path folder = *AppContainer::caches();
  EXPECT_EQ(FileManager::freeFileName(folder, "clip.mp4"), folder / "clip.mp4");
  ASSERT_TRUE(FileManager::writeAtomically({}, folder / "clip.mp4"));
  ASSERT_TRUE(FileManager::writeAtomically({}, folder / "clip-1.mp4"));
  // The link target does not exist, so a check that followed links would wrongly see clip-2.mp4 as
  // free.
  std::filesystem::create_symlink(folder / "nowhere", folder / "clip-2.mp4");
  EXPECT_EQ(FileManager::freeFileName(folder, "clip.mp4"), folder / "clip-3.mp4");
  ASSERT_TRUE(FileManager::writeAtomically({}, folder / "README"));
  EXPECT_EQ(FileManager::freeFileName(folder, "README"), folder / "README-1");
}

// Each folder accessor returns an optional path; is_directory after the lookup shows the folder is
// made when asked for.
TEST(AppContainerTest, FoldersLiveUnderTheRootAndAreMadeOnDemand) {
  const std::filesystem::path root = AppContainer::root();
  EXPECT_EQ(root, std::getenv("RECLIP_HOME"));
  EXPECT_EQ(AppContainer::documents(), root / "Documents");
  EXPECT_EQ(AppContainer::applicationSupport(), root / "Library" / "Application Support");
  EXPECT_EQ(AppContainer::preferences(), root / "Library" / "Preferences");
  EXPECT_EQ(AppContainer::caches(), root / "Library" / "Caches");
  EXPECT_TRUE(std::filesystem::is_directory(root / "Library" / "Application Support"));

  const std::filesystem::path elsewhere = root / "xdg";
  // With RECLIP_HOME unset, the root falls back to XDG_DATA_HOME/reclip, and with that unset too,
  // to HOME/.local/share/reclip.
  unsetenv("RECLIP_HOME");
  setenv("XDG_DATA_HOME", elsewhere.c_str(), 1);
  EXPECT_EQ(AppContainer::root(), elsewhere / "reclip");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", root.c_str(), 1);
  EXPECT_EQ(AppContainer::root(), root / ".local" / "share" / "reclip");

  // A file where a folder should be: no folder.
  setenv("RECLIP_HOME", root.c_str(), 1);
  // A regular file is made under another name and renamed onto Caches, so caches() meets a
  // non-folder at its path and must return no path.
  ASSERT_TRUE(FileManager::writeAtomically({}, root / "Library" / "Caches2"));
  std::filesystem::remove_all(root / "Library" / "Caches");
  std::filesystem::rename(root / "Library" / "Caches2", root / "Library" / "Caches");
  EXPECT_FALSE(AppContainer::caches());
}

// The pattern requires upper-case hex, version digit 4 at the start of the third group and 8, 9, A
// or B at the start of the fourth; 1000 distinct strings out of 1000 shows values do not repeat.
TEST(UUIDTest, RandomVersion4InUpperCase) {
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = UUID().uuidString();
    ASSERT_TRUE(std::regex_match(text, shape)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace foundation
