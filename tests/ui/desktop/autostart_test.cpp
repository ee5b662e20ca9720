#include "ui/desktop/autostart.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "../temp_home.h"
#include "library/util/file_offsets.h"
#include "support/files.h"
#include "ui/core/primary_run.h"

namespace {

using test_support::read_file;

ino_t inode_of(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(Autostart, WrittenWhenChangedAndRemovedWhenOff) {
  TempHome home;
  const auto entry = home.home() / ".config/autostart/velloran.desktop";
  EXPECT_EQ(desktop::autostart_entry_path(), entry);

  ASSERT_TRUE(desktop::set_launch_at_login(true, "/opt/velloran/bin/velloran").ok());
  const std::string text = read_file(entry);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nExec=\"/opt/velloran/bin/velloran\"\n"), std::string::npos);

  // The same text again: the file is left alone (a rewrite would be a new file).
  const ino_t first = inode_of(entry);
  ASSERT_TRUE(desktop::set_launch_at_login(true, "/opt/velloran/bin/velloran").ok());
  EXPECT_EQ(inode_of(entry), first);

  ASSERT_TRUE(desktop::set_launch_at_login(true, "/usr/bin/velloran").ok());
  EXPECT_NE(read_file(entry).find("\nExec=\"/usr/bin/velloran\"\n"), std::string::npos);

  ASSERT_TRUE(desktop::set_launch_at_login(false, "/usr/bin/velloran").ok());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(desktop::set_launch_at_login(false, "/usr/bin/velloran").ok());
}

TEST(Autostart, ProgramPathIsQuotedForExec) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/a b/velloran", R"("/a b/velloran")"},
      {"/a$b/v\"x\"", R"("/a\\$b/v\\"x\\"")"},
      {"/a\\b/`v`", R"("/a\\\\b/\\`v\\`")"},
      {"/100%/v", R"("/100%%/v")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto text = desktop::autostart_entry(c.path);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find(std::string("\nExec=") + c.exec + "\n"), std::string::npos) << *text;
  }
  EXPECT_FALSE(desktop::autostart_entry("/a\nb").ok());
}

// A stand-in program (a copy of sleep) started from `file`, stopped when the test ends.
class RunningCopy {
 public:
  explicit RunningCopy(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(kStandIn, file);
    const std::string path = file.string();
    char seconds[] = "60";
    char* argv[] = {const_cast<char*>(path.c_str()), seconds, nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~RunningCopy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  bool started() const { return pid_ > 0; }
  // The process's link to its program, as /proc/self/exe is for the running program.
  std::filesystem::path exe_link() const { return "/proc/" + std::to_string(pid_) + "/exe"; }

 private:
  static constexpr const char* kStandIn = "/bin/sleep";
  pid_t pid_ = -1;
};

// The entry names the program where it was started: a build tree's or an installed one, also
// after a rebuild or an upgrade replaced the running file there.
TEST(Autostart, ProgramPathIsWhereTheProgramWasStarted) {
  struct Case {
    const char* name;
    const char* program;
    bool replaced;
  };
  const Case cases[] = {
      {"build tree", "work/build/app/velloran", false},
      {"installed", "usr/local/bin/velloran", false},
      {"rebuilt while running", "work/build/app/velloran", true},
      {"upgraded while running", "usr/bin/velloran", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::filesystem::path program = home.root() / c.program;
    RunningCopy run(program);
    ASSERT_TRUE(run.started());
    if (c.replaced) {
      // As a linker or dpkg does: the new file is written beside, then renamed over the old.
      const std::filesystem::path fresh = program.string() + ".new";
      std::filesystem::copy_file(program, fresh);
      std::filesystem::rename(fresh, program);
    }
    auto path = desktop::program_path(run.exe_link());
    ASSERT_TRUE(path.ok()) << path.error().full();
    EXPECT_EQ(*path, program);

    ASSERT_TRUE(desktop::set_launch_at_login(true, *path).ok());
    EXPECT_NE(
        read_file(desktop::autostart_entry_path()).find("\nExec=\"" + program.string() + "\"\n"),
        std::string::npos);
  }
}

TEST(Autostart, ProgramPathOfARemovedProgramIsAnError) {
  TempHome home;
  const std::filesystem::path program = home.root() / "bin/velloran";
  RunningCopy run(program);
  ASSERT_TRUE(run.started());
  std::filesystem::remove(program);
  auto path = desktop::program_path(run.exe_link());
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.error().message().find(program.string()), std::string::npos);
}

TEST(Autostart, OnlyAPrimaryRunTouchesTheEntry) {
  TempHome home;
  core::set_primary_run(false);
  desktop::apply_launch_at_login(true);
  EXPECT_FALSE(std::filesystem::exists(desktop::autostart_entry_path()));

  core::set_primary_run(true);
  desktop::apply_launch_at_login(true);
  EXPECT_TRUE(std::filesystem::exists(desktop::autostart_entry_path()));
  desktop::apply_launch_at_login(false);
  EXPECT_FALSE(std::filesystem::exists(desktop::autostart_entry_path()));
  core::set_primary_run(false);
}

// Without a usable HOME the entry goes under the home folder of the password database, never
// under the working folder. Only the path is computed here: nothing is written.
TEST(Autostart, WithoutHomeTheEntryGoesUnderTheUsersRealHome) {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_home = home ? home : "";
  const std::string saved_config = config ? config : "";
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const auto expected = std::filesystem::path(user->pw_dir) / ".config/autostart/velloran.desktop";
  ::unsetenv("XDG_CONFIG_HOME");
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value) {
      ::setenv("HOME", value, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(desktop::autostart_entry_path(), expected);
  }
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
  if (config) ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

}  // namespace
