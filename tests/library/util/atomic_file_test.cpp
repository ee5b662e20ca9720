#include "library/util/atomic_file.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/util/remove_guard.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileSizeLimit;
using test_support::read_file;
using test_support::write_file;

size_t entries(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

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

// In a folder whose files others may put there, a link under the name is replaced itself: the
// write never leaves the folder, and the file it named keeps its bytes.
TEST(ReplaceFile, ALinkNotFollowedIsReplacedItself) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const fs::path theirs = dir->path() / "elsewhere" / "theirs.txt";
  const fs::path link = dir->path() / "cache" / "entry";
  write_file(theirs, "theirs");
  fs::create_directories(link.parent_path());
  fs::create_symlink(theirs, link);

  ASSERT_TRUE(
      util::replace_file(link, "new", {}, util::Outlast::Crash, util::Links::NoFollow).ok());
  EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::regular);
  EXPECT_EQ(read_file(link), "new");
  EXPECT_EQ(read_file(theirs), "theirs");
  EXPECT_EQ(entries(theirs.parent_path()), 1u);
  EXPECT_EQ(entries(link.parent_path()), 1u);
}

TEST(ReplaceFile, NewFile) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const fs::path file = dir->path() / "new.txt";
  ASSERT_TRUE(util::replace_file(file, "text").ok());
  EXPECT_EQ(read_file(file), "text");
  EXPECT_FALSE(util::replace_file(dir->path() / "missing" / "x", "text").ok());
  ASSERT_TRUE(util::replace_file(file, "unsynced", {}, util::Outlast::Crash).ok());
  EXPECT_EQ(read_file(file), "unsynced");
  EXPECT_EQ(entries(dir->path()), 1u);
}

// What a process ended by a crash or a kill left under its temporary names goes; a running
// process's temporary files and every other file stay.
TEST(ReplaceFile, TemporariesOfEndedProcessesAreRemoved) {
  auto dir = util::TempDir::create("velloran-replace-");
  ASSERT_TRUE(dir.ok());
  const pid_t ended = test_support::ended_process_id();
  ASSERT_GT(ended, 0);
  const fs::path thumb = dir->path() / "key.jpg";
  const fs::path record = dir->path() / "key.json";
  const std::vector<fs::path> abandoned = {util::temporary_path(thumb, ended),
                                           util::temporary_path(record, ended)};
  const std::vector<fs::path> kept = {thumb, util::temporary_path(record, ::getpid()),
                                      dir->path() / "draft.tmp-notes"};
  for (const auto& file : abandoned) write_file(file, "cut sh");
  for (const auto& file : kept) write_file(file, "whole");

  EXPECT_EQ(util::remove_abandoned_temporaries(dir->path()), abandoned.size());
  for (const auto& file : abandoned) EXPECT_FALSE(fs::exists(file)) << file;
  for (const auto& file : kept) EXPECT_EQ(read_file(file), "whole") << file;
  EXPECT_EQ(util::remove_abandoned_temporaries(dir->path() / "missing"), 0u);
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
