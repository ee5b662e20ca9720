/*
 * Exercises replacing a file's text on a real file system inside a temporary home, through a
 * symbolic link and at a new path.
 */
#include "ui/core/file_replace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../temp_home.h"

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFile, KeepsLinksAndPermissions) {
  TempHome home;
  const fs::path real = home.root() / "elsewhere" / "settings.json";
  const fs::path link = home.home() / "settings.json";
  write_text(real, "old");
  ::chmod(real.c_str(), 0600);
  fs::create_symlink(real, link);

  ASSERT_TRUE(files::replace_file(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(real), "new");
  // Mode 0600 was set beforehand, so a replacement made with wider default permissions would show
  // here.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A single directory entry means no temporary file stayed beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, NewFile) {
  TempHome home;
  const fs::path file = home.home() / "new.txt";
  ASSERT_TRUE(files::replace_file(file, "text").ok());
  EXPECT_EQ(read_text(file), "text");
  // The parent folder must exist already.
  EXPECT_FALSE(files::replace_file(home.home() / "missing" / "x", "text").ok());
}

}  // namespace
