/*
 * Checks that scope-bound owners delete a file or a folder tree when they are destroyed, that
 * keep() cancels this, and that ownership survives a move and an assignment.
 */
#include "library/util/remove_guard.h"

#include <string>

#include <gtest/gtest.h>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;

TEST(RemoveGuard, RemovesUnlessKept) {
  auto dir = util::TempDir::create("velloran-guard-");
  ASSERT_TRUE(dir.ok());
  const fs::path folder = dir->path() / "folder";
  const fs::path file = dir->path() / "file";
  write_file(folder / "a" / "b", "x");
  write_file(file, "x");
  {
    util::RemoveGuard removed(folder);
    util::RemoveGuard kept(file);
    kept.keep();
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(file));

  fs::path made;
  {
    auto temp = util::TempDir::create("velloran-guard-", dir->path());
    ASSERT_TRUE(temp.ok());
    made = temp->path();
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(made.parent_path(), dir->path());
    // After the move only this object owns the folder, so it is deleted once, at the closing
    // brace, along with the file inside.
    util::TempDir moved = std::move(*temp);
    write_file(moved.path() / "x", "x");
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_FALSE(util::TempDir::create("x", dir->path() / "missing").ok());

  auto handed = util::TempDir::create("velloran-guard-", dir->path());
  ASSERT_TRUE(handed.ok());
  // keep() gives up ownership and returns the path, so replacing the owner below must leave this
  // folder alone.
  const fs::path kept = handed->keep();
  handed = util::TempDir::create("velloran-guard-", dir->path());  // drops the first one
  EXPECT_TRUE(fs::is_directory(kept));
}

}  // namespace
