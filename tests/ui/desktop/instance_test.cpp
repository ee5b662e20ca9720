#include "ui/desktop/instance.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "../temp_home.h"

namespace {

namespace fs = std::filesystem;

// Whatever names the folder, its real path decides which instance it belongs to; a folder that
// does not exist yet is named by its real parent.
TEST(Instance, KeyIsTheFolderRealPath) {
  TempHome home;
  const fs::path real = home.root() / "real";
  fs::create_directories(real / "lib");
  fs::create_symlink(real, home.root() / "link");
  const fs::path cwd = fs::current_path();
  fs::current_path(home.root());

  struct Case {
    fs::path given;
    fs::path same_as;
  };
  const Case cases[] = {
      {home.root() / "link/lib", real / "lib"},
      {home.root() / "real/./lib/", real / "lib"},
      {home.root() / "link/../real/lib", real / "lib"},
      {"link/lib", real / "lib"},                      // relative to the working folder
      {home.root() / "link/new", real / "new"},        // not made yet
      {home.root() / "link/new/deeper", real / "new/deeper"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::instance_key(c.given), desktop::instance_key(c.same_as)) << c.given;
  }
  EXPECT_NE(desktop::instance_key(real / "lib"), desktop::instance_key(real / "other"));
  EXPECT_NE(desktop::instance_stem(desktop::instance_key(real / "lib")),
            desktop::instance_stem(desktop::instance_key(real / "other")));
  fs::current_path(cwd);
}

TEST(Instance, LockAndSocketLiveInTheUsersRuntimeFolder) {
  TempHome home;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";

  setenv("XDG_RUNTIME_DIR", home.root().c_str(), 1);
  EXPECT_EQ(desktop::instance_stem("/some/library").parent_path(), home.root());
  // A runtime folder that is not there: the temporary folder instead.
  setenv("XDG_RUNTIME_DIR", (home.root() / "missing").c_str(), 1);
  EXPECT_EQ(desktop::instance_stem("/some/library").parent_path(), fs::temp_directory_path());

  if (before) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
