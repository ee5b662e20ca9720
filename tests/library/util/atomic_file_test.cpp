#include "library/util/atomic_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "library/util/remove_guard.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

size_t entries(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST(ReplaceFile, KeepsLinksAndPermissions) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const fs::path real = dir->path() / "elsewhere" / "settings.json";
  const fs::path link = dir->path() / "home" / "settings.json";
  write_file(real, "old");
  ::chmod(real.c_str(), 0600);
  fs::create_directories(link.parent_path());
  fs::create_symlink(real, link);

  ASSERT_TRUE(util::replace_file(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entries(real.parent_path()), 1u);
}

TEST(ReplaceFile, NewFile) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const fs::path file = dir->path() / "new.txt";
  ASSERT_TRUE(util::replace_file(file, "text").ok());
  EXPECT_EQ(read_file(file), "text");
  EXPECT_FALSE(util::replace_file(dir->path() / "missing" / "x", "text").ok());
}

// A write that fails part-way (the disk fills up) or at the rename loses nothing: the old
// content stays, the temporary file is gone, and the error names the step and the file.
TEST(ReplaceFile, FailedWriteLeavesNoTemporaryFileAndTheOldContent) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const fs::path file = dir->path() / "mirror.json";
  write_file(file, "old");

  {
    FileSizeLimit limit(4096);
    auto written = util::replace_file(file, std::string(64 * 1024, 'x'), ".mirror.json.tmp");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().full().find("write " + (dir->path() / ".mirror.json.tmp").string()),
              std::string::npos)
        << written.error().full();
  }
  EXPECT_EQ(read_file(file), "old");
  EXPECT_EQ(entries(dir->path()), 1u);

  // A folder in the target's place: the rename fails after the whole text was written.
  const fs::path blocked = dir->path() / "blocked";
  write_file(blocked / "inside", "kept");
  auto renamed = util::replace_file(blocked, "text");
  ASSERT_FALSE(renamed.ok());
  EXPECT_NE(renamed.error().full().find("rename "), std::string::npos) << renamed.error().full();
  EXPECT_EQ(read_file(blocked / "inside"), "kept");
  EXPECT_EQ(entries(dir->path()), 2u);
}

}  // namespace
