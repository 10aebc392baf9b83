/*
 * Runs write_file_atomically against a real folder and looks at what is left on disk: the bytes,
 * the permissions, the inode and the number of entries. The fixture makes a fresh folder for each
 * test and deletes it afterwards, so an entry count higher than the test's own files means that a
 * temporary file stayed behind.
 */
#include "desktop/framework/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() : folder_(fs::temp_directory_path() / ("tovlane-atomic-" + std::to_string(std::random_device()()))) {
    fs::create_directories(folder_);
  }
  ~AtomicFileTest() override {
    // The overload with an error code does not throw for a failed removal; an exception leaving
    // this destructor, which is implicitly noexcept, would end the whole test run.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {})); }

  fs::path folder_;
};

TEST_F(AtomicFileTest, ReplacesAFileAndKeepsItsPermissions) {
  const fs::path path = folder_ / "list.md";
  // The old text is longer than the new one, so writing over it in place without truncating would
  // leave a tail. The unnamed stream closes the file at the semicolon.
  std::ofstream(path) << "a much longer old content";
  // This is 0640; under a umask of 022 a new file would get 0644, so the check below can tell kept
  // permissions from fresh ones.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_file_atomically(path, "new").ok());
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, WritesAnyNameTheFolderAccepts) {
  // 255 bytes is the longest name the usual file systems take.
  std::string cjk;
  // 85 characters of 3 bytes each make 255 bytes, so a temporary name built by lengthening the
  // target's name would be refused.
  for (int i = 0; i < 85; ++i) cjk += "\xe6\xb8\x85";  // 清
  for (const std::string& name : {std::string(255, 'n'), cjk}) {
    const fs::path path = folder_ / name;
    auto written = write_file_atomically(path, "text");
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(read(path), "text");
    fs::remove(path);
    EXPECT_EQ(entries(), 0u);
  }
}

TEST_F(AtomicFileTest, ALinkKeepsPointingAtTheReplacedFile) {
  const fs::path target = folder_ / "target.md";
  const fs::path link = folder_ / "link.md";
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  ASSERT_TRUE(write_file_atomically(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(target), "new");
}

TEST_F(AtomicFileTest, AFailureGivesTheSystemsErrorAndLeavesNothingBehind) {
  const fs::path folder_as_target = folder_ / "sub";
  fs::create_directories(folder_as_target);
  auto written = write_file_atomically(folder_as_target, "text");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), std::errc::is_a_directory);
  // The one entry is `sub` itself.
  EXPECT_EQ(entries(), 1u);

  std::ofstream(folder_ / "plain") << "x";
  written = write_file_atomically(folder_ / "plain" / "list.md", "text");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), std::errc::not_a_directory);
}

// A folder whose sync fails after the rename (an I/O error): the file holds
// the new bytes, so the write is reported done.
TEST_F(AtomicFileTest, AFolderSyncFailingAfterTheRenameIsNoFailure) {
  // FolderSync is a plain function pointer, so the lambda cannot capture; a static is reachable
  // without that. It outlives the test body, hence the clear() for a repeated run.
  static fs::path synced;
  synced.clear();
  const fs::path path = folder_ / "toggle-shortcut.json";
  std::ofstream(path) << "\"shift+super+Space\"";
  auto written = write_file_atomically(path, "\"control+alt+KeyT\"", [](const fs::path& folder) {
    synced = folder;
    return Expected<void, std::error_code>(fail(std::make_error_code(std::errc::io_error)));
  });
  EXPECT_TRUE(written.ok()) << written.error().message();
  EXPECT_EQ(synced, folder_);
  EXPECT_EQ(read(path), "\"control+alt+KeyT\"");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AReaderOfTheOldFileKeepsItsBytesAndTheNewFileIsAnotherInode) {
  const fs::path path = folder_ / std::string(255, 'n');  // as long as a name can be
  std::ofstream(path) << "old bytes";
  // The open descriptor keeps the old inode in use, so the new file cannot be given the same
  // number and the comparison at the end means something.
  int reader = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(reader, &before), 0);

  ASSERT_TRUE(write_file_atomically(path, "new bytes, longer").ok());
  char buffer[32] = {};
  EXPECT_EQ(::pread(reader, buffer, sizeof buffer, 0), 9);
  EXPECT_STREQ(buffer, "old bytes");
  ::close(reader);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(read(path), "new bytes, longer");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace tovlane::desktop
