/*
 * Changes preferences through a host held in memory and compares what that host then holds with
 * what the settings file holds. Whether a change also reaches the disk hangs on the primary-run
 * flag, so the tests that change something set it first. The flag outlives a test, which is why
 * the fixture clears it afterwards; the temporary home and the host are new for each test.
 */
#include "ui/core/prefs.h"

#include <gtest/gtest.h>

#include "../temp_home.h"
#include "ui/core/primary_run.h"
#include "ui/core/settings.h"
#include "support/files.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using prefs::Prefs;

// The Prefs global of a running application, counting replacements.
class FakeHost : public prefs::PrefsHost {
 public:
  std::optional<Prefs> current() const override { return global; }
  void replace(Prefs prefs) override {
    global = std::move(prefs);
    ++replaced;
  }
  std::optional<Prefs> global;
  int replaced = 0;
};

class PrefsTest : public ::testing::Test {
 protected:
  void TearDown() override { core::set_primary_run(false); }
  TempHome home_;
  FakeHost host_;
};

TEST_F(PrefsTest, GetGivesDefaultsWithoutGlobal) {
  EXPECT_EQ(Prefs::get(host_), Prefs{});
  host_.global = Prefs{};
  host_.global->shelfPinned = true;
  EXPECT_TRUE(Prefs::get(host_).shelfPinned);
}

TEST_F(PrefsTest, PrimaryRunSavesEveryChange) {
  core::set_primary_run(true);
  // Gives the file a library first, to show that saving a preference leaves it alone.
  settings::remember_library("/libs/one");
  const std::string before = read_file(settings::path());

  prefs::update_prefs(host_, [](Prefs& p) { p.shelfPinned = !p.shelfPinned; });
  EXPECT_TRUE(host_.global->shelfPinned);
  auto file = settings::Settings::load();
  EXPECT_TRUE(file.prefs.shelfPinned);
  EXPECT_EQ(file.library, std::filesystem::path("/libs/one"));

  // The second toggle undoes the first, so the file must match `before` byte for byte, while the
  // host still counts one replacement for each change.
  prefs::update_prefs(host_, [](Prefs& p) { p.shelfPinned = !p.shelfPinned; });
  EXPECT_EQ(host_.replaced, 2);
  EXPECT_EQ(read_file(settings::path()), before);
}

TEST_F(PrefsTest, RunOnAnotherLibraryNeverWritesTheFile) {
  core::set_primary_run(false);
  prefs::update_prefs(host_, [](Prefs& p) { p.launchAtLogin = true; });
  EXPECT_TRUE(host_.global->launchAtLogin);
  EXPECT_EQ(host_.replaced, 1);
  EXPECT_FALSE(std::filesystem::exists(settings::path()));
}

// The running preferences (the change included) replace the file's; what else could be read
// stands, and the damaged file is kept aside.
TEST_F(PrefsTest, ChangeOverDamagedFileWritesRunningPrefs) {
  core::set_primary_run(true);
  const std::string damaged = R"({"library": "/libs/one", "prefs": {"menuBarIcon": 0}})";
  write_file(settings::path(), damaged);
  // The file's 0 is of the wrong type and would read as the default, true; the false expected
  // below can only come from the running preferences.
  host_.global = Prefs{};
  host_.global->menuBarIcon = false;
  prefs::update_prefs(host_, [](Prefs& p) { p.instantAi = false; });

  settings::Settings expected;
  expected.library = "/libs/one";
  expected.prefs.menuBarIcon = false;
  expected.prefs.instantAi = false;
  EXPECT_EQ(settings::Settings::load(), expected);
  EXPECT_EQ(read_file(settings::broken_path()), damaged);
}

}  // namespace
