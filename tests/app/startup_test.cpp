// Runs the program itself, with a temporary home and nothing else of the environment, on Qt's
// offscreen platform; each run quits once its first window has drawn a frame.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/ingest.h"
#include "library/store.h"
#include "support/files.h"
#include "ui/core/settings.h"
#include "ui/desktop/autostart.h"
#include "ui/temp_home.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The shell command that runs the program with `args`, its output into `out` and `err`.
std::string program_command(const TempHome& home, const std::string& args, const std::string& env,
                            const fs::path& out, const fs::path& err) {
  // The run's lock and socket go into the test's own folder, and so does its current folder.
  return "cd " + quoted(home.root().string()) +
         " && exec env -i HOME=" + quoted(home.home().string()) +
         " XDG_RUNTIME_DIR=" + quoted(home.root().string()) +
         " PATH=/usr/bin:/bin NO_COLOR=1 QT_QPA_PLATFORM=offscreen "
         "VELLORAN_EXIT_AFTER_FIRST_FRAME=1 " +
         env + " " + quoted(VELLORAN_APP_PATH) + " " + args + " >" + quoted(out.string()) + " 2>" +
         quoted(err.string());
}

ProgramRun run_program(const TempHome& home, const std::string& args, const std::string& env = "") {
  const fs::path out = home.root() / "out.txt";
  const fs::path err = home.root() / "err.txt";
  const std::string command = program_command(home, args, env, out, err);
  const int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What the program wrote besides its log: the lines that are not log lines ("[time level
// target] message").
std::string without_log(const std::string& text) {
  std::string rest;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text[at] != '[') rest += text.substr(at, end - at);
    at = end;
  }
  return rest;
}

// A run that goes on (it does not quit after its first frame) until the test ends it.
class RunningProgram {
 public:
  RunningProgram(const TempHome& home, const std::string& args, const std::string& name)
      : out_(home.root() / (name + "-out.txt")), err_(home.root() / (name + "-err.txt")) {
    const std::string command =
        program_command(home, args, "VELLORAN_EXIT_AFTER_FIRST_FRAME=0", out_, err_);
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~RunningProgram() { stop(SIGTERM); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Ends the run with `signal` and waits for it; its wait status, -1 when it had ended already.
  int stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // What it wrote to standard error: its log.
  std::string log() const { return read_file(err_); }

  // Waits until the log holds `count` times `part`: true then, false when the run ended or
  // the generous limit for a stuck run passed first.
  bool wait_for(const std::string& part, size_t count = 1) {
    constexpr auto kStep = std::chrono::milliseconds(20);
    constexpr int kSteps = 1500;
    for (int step = 0; step < kSteps; ++step) {
      if (count_of(log(), part) >= count) return true;
      if (pid_ <= 0) break;
      if (waitpid(pid_, nullptr, WNOHANG) != 0) {
        pid_ = -1;  // ended and reaped: its id is no longer ours to signal
        break;
      }
      std::this_thread::sleep_for(kStep);
    }
    return count_of(log(), part) >= count;
  }

 private:
  fs::path out_;
  fs::path err_;
  pid_t pid_ = -1;
};

constexpr const char* kHandedOver = "handed over to the instance already running on ";
constexpr const char* kToldOfLaterStart = "later start: showing the library window";

TEST(Startup, VersionOpensNothing) {
  TempHome home;
  ProgramRun run = run_program(home, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "velloran 0.1.0\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::is_empty(home.home()));
}

TEST(Startup, LibraryThatCannotBeOpenedGivesOneLine) {
  TempHome home;
  write_file(home.home() / "file", "not a folder");
  const fs::path library = home.home() / "file" / "lib";
  ProgramRun run = run_program(home, "--library " + quoted(library.string()));
  EXPECT_EQ(run.status, 1);
  const std::string prefix = "velloran: cannot open library at " + library.string() + ": ";
  // Besides the log's line, which carries the chain of causes.
  const std::string said = without_log(run.err);
  EXPECT_EQ(said.rfind(prefix, 0), 0u) << run.err;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << run.err;
  EXPECT_TRUE(contains(run.err, "error velloran::lib] cannot open library at ")) << run.err;
  EXPECT_FALSE(contains(run.err, "first frame")) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(settings::path()));
}

// With Qt's offscreen platform (tests, scripts) no box is shown: the run quits at once.
TEST(Startup, ALibraryOnAReadOnlyDiskIsNamedAsSuch) {
  if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace for this test here";
  TempHome home;
  const fs::path library = home.home() / "lib";
  ASSERT_TRUE(store::Store::create(library).ok());
  const std::string folder = quoted(library.string());
  const fs::path out = home.root() / "out.txt";
  const fs::path err = home.root() / "err.txt";
  // The folder is read-only for the program's process alone.
  const std::string command =
      "unshare -m sh -c " +
      quoted("mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " + folder +
             " " + folder + " && " + program_command(home, "--library " + folder, "", out, err));
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(without_log(read_file(err)), "velloran: cannot open library at " + library.string() +
                                             ": the folder is on a read-only disk\n");
  EXPECT_FALSE(contains(read_file(err), "showing: ")) << read_file(err);
}

TEST(Startup, TheFirstWindowShowsTheItems) {
  TempHome home;
  const fs::path library = home.home() / "items";
  {
    auto store = store::Store::create(library);
    ASSERT_TRUE(store.ok()) << store.error().full();
    for (auto kind : {records::ItemKind::Text, records::ItemKind::Link, records::ItemKind::Image}) {
      records::NewItem item = records::NewItem::new_(kind);
      item.title = "Thing";
      ASSERT_TRUE(store->insert_item(item, std::nullopt).ok());
    }
  }
  ProgramRun run = run_program(home, "--library " + quoted(library.string()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "opened library at " + library.string() + " (3 items)")) << run.err;
  EXPECT_TRUE(contains(run.err, "first frame: 3 rows of 3 items")) << run.err;
  // The log goes to standard error alone: standard output is left for what is asked of it.
  EXPECT_EQ(run.out, "");
}

// The first frame comes after the library's items are in the window, however the start's
// steps happen to interleave: every start of a few hundred items draws rows at once.
TEST(Startup, EveryFirstFrameShowsTheItems) {
  constexpr int kItems = 302;
  constexpr int kStarts = 12;
  TempHome home;
  const fs::path library = home.home() / "items";
  {
    auto store = store::Store::create(library);
    ASSERT_TRUE(store.ok()) << store.error().full();
    for (int i = 0; i < kItems; ++i) {
      records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
      item.title = "Thing " + std::to_string(i);
      ASSERT_TRUE(store->insert_item(item, std::nullopt).ok());
    }
  }
  const std::string items = " rows of " + std::to_string(kItems) + " items";
  for (int start = 0; start < kStarts; ++start) {
    ProgramRun run = run_program(home, "--library " + quoted(library.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t line = run.err.find("first frame: ");
    ASSERT_NE(line, std::string::npos) << run.err;
    const std::string rest = run.err.substr(line + std::string("first frame: ").size());
    EXPECT_GT(std::stoul(rest), 0u) << "start " << start << ": " << rest;
    EXPECT_TRUE(contains(rest.substr(0, rest.find('\n')), items))
        << "start " << start << ": " << rest;
  }
}

// The start-up work (link details, thumbnails) waits for the window's first frame, then runs: a
// link that still needs its details is fetched once the window is up.
TEST(Startup, TheStartUpWorkBeginsAfterTheFirstFrame) {
  TempHome home;
  const fs::path library = home.home() / "items";
  {
    auto store = store::Store::create(library);
    ASSERT_TRUE(store.ok()) << store.error().full();
    records::NewItem link = records::NewItem::new_(records::ItemKind::Link);
    link.sourceURL = "http://127.0.0.1:9/nothing-here";  // refused at once
    ASSERT_TRUE(store->insert_item(link, std::nullopt).ok());
  }
  RunningProgram run(home, "--library " + quoted(library.string()), "work");
  EXPECT_TRUE(run.wait_for("could not fetch ")) << run.log();
}

TEST(Startup, LibraryOptionNeverWritesSettings) {
  TempHome home;
  settings::Settings before;
  before.library = "/libs/old";
  before.prefs.launchAtLogin = true;
  before.save();
  const std::string text = read_file(settings::path());
  const fs::path library = home.home() / "given";

  for (const char* word : {"created", "opened"}) {
    ProgramRun run = run_program(home, "--library " + quoted(library.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        contains(run.err, std::string(word) + " library at " + library.string() + " (0 items)"))
        << run.err;
  }
  EXPECT_TRUE(fs::exists(library / "library.sqlite"));
  EXPECT_EQ(read_file(settings::path()), text);
  EXPECT_FALSE(fs::exists(desktop::autostart_entry_path()));
}

TEST(Startup, FirstRunRecordsTheDefaultLibrary) {
  TempHome home;
  ProgramRun quiet = run_program(home, "", "VELLORAN_LOG=warn");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_FALSE(contains(quiet.err, "library at")) << quiet.err;

  settings::Settings expected;
  expected.library = home.home() / "Pictures/Velloran Library";
  EXPECT_TRUE(fs::exists(*expected.library / "library.sqlite"));
  EXPECT_EQ(read_file(settings::path()), *settings::encode(expected));
}

TEST(Startup, RemembersLibraryAndLaunchAtLogin) {
  TempHome home;
  settings::Settings before;
  before.library = home.home() / "mine";
  before.prefs.launchAtLogin = true;
  before.save();

  ProgramRun demo = run_program(home, "", "VELLORAN_DEMO=light");
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_TRUE(contains(demo.err, "created library at " + before.library->string())) << demo.err;
  EXPECT_FALSE(fs::exists(desktop::autostart_entry_path()));

  ProgramRun run = run_program(home, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "opened library at " + before.library->string())) << run.err;
  EXPECT_TRUE(contains(read_file(desktop::autostart_entry_path()),
                       "Exec=\"" + std::string(VELLORAN_APP_PATH) + "\""));
  EXPECT_EQ(settings::Settings::load(), before);
}

// A settings file with one value that cannot be read: the remembered library and the other
// preferences stand, the user is told once (in the log and the window's notice), and the
// damaged file is kept aside before the file is written again.
TEST(Startup, DamagedSettingsAreToldOnceAndKeptAside) {
  using namespace std::string_literals;
  const std::vector<std::pair<const char*, std::string>> values = {
      {"wrong type", R"("yes")"}, {"number out of range", "1e999"}, {"NUL byte", "\0"s}};
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    TempHome home;
    const fs::path library = home.home() / "mine";
    const std::string text = R"({"library": ")" + library.string() +
                             R"(", "prefs": {"menuBarIcon": false, "searchByMeaning": )" + value +
                             "}}";
    write_file(settings::path(), text);

    ProgramRun first = run_program(home, "");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(contains(first.err, "created library at " + library.string())) << first.err;
    EXPECT_EQ(count_of(first.err, "could not be read whole"), 1u) << first.err;
    EXPECT_TRUE(contains(first.err,
                         "first frame notice: Some settings couldn't be read and were "
                         "reset \u00b7 the old file is kept as settings.json.broken"))
        << first.err;
    EXPECT_EQ(read_file(settings::broken_path()), text);
    settings::Reading now = settings::read();
    EXPECT_TRUE(now.faults.empty());
    EXPECT_EQ(now.settings.library, library);
    EXPECT_FALSE(now.settings.prefs.menuBarIcon);

    ProgramRun second = run_program(home, "");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(contains(second.err, "opened library at " + library.string())) << second.err;
    EXPECT_FALSE(contains(second.err, "could not be read whole")) << second.err;
    EXPECT_FALSE(contains(second.err, "first frame notice")) << second.err;
  }
}

// An empty library path is never the current folder: refused on the command line, and taken
// for a damaged value in the settings file.
TEST(Startup, AnEmptyLibraryPathIsRefused) {
  TempHome home;
  ProgramRun given = run_program(home, "--library ''");
  EXPECT_NE(given.status, 0);
  EXPECT_TRUE(contains(given.err, "the library path is empty")) << given.err;
  EXPECT_FALSE(contains(given.err, "library at")) << given.err;
  EXPECT_FALSE(fs::exists(home.root() / "library.sqlite"));

  write_file(settings::path(), R"({"library": ""})");
  ProgramRun remembered = run_program(home, "");
  EXPECT_EQ(remembered.status, 0) << remembered.err;
  const fs::path fallback = home.home() / "Pictures/Velloran Library";
  EXPECT_TRUE(contains(remembered.err, "created library at " + fallback.string()))
      << remembered.err;
  EXPECT_TRUE(contains(remembered.err, "library: an empty path")) << remembered.err;
  EXPECT_TRUE(contains(remembered.err, "first frame notice: Some settings couldn't be read"))
      << remembered.err;
  EXPECT_FALSE(fs::exists(home.root() / "library.sqlite"));
}

// Every later start on the running instance's folder, however it names it, ends at once and has
// the running instance show its window; nothing is opened twice.
TEST(Startup, LaterStartsOnTheRunningLibraryHandOver) {
  TempHome home;
  RunningProgram first(home, "", "first");
  ASSERT_TRUE(first.wait_for("created library at ")) << first.log();
  const fs::path library = home.home() / "Pictures/Velloran Library";
  const fs::path link = home.home() / "link-to-library";
  fs::create_symlink(library, link);

  const std::string later_starts[] = {
      "",                                              // the remembered library
      "--library " + quoted(library.string()),         // the same folder, named
      "--library " + quoted(link.string()),            // through a link
      "--library " + quoted(library.string() + "/."),  // another spelling of it
  };
  size_t told = 0;
  for (const std::string& args : later_starts) {
    ProgramRun later = run_program(home, args);
    EXPECT_EQ(later.status, 0) << args << "\n" << later.err;
    EXPECT_TRUE(contains(later.err, kHandedOver)) << args << "\n" << later.err;
    EXPECT_FALSE(contains(later.err, "library at")) << args << "\n" << later.err;
    EXPECT_FALSE(contains(later.err, "first frame")) << args << "\n" << later.err;
    EXPECT_TRUE(first.wait_for(kToldOfLaterStart, ++told)) << args << "\n" << first.log();
  }
}

TEST(Startup, StartsOnOtherLibrariesRunOnTheirOwn) {
  TempHome home;
  const fs::path one = home.home() / "one";
  const fs::path two = home.home() / "two";
  RunningProgram first(home, "--library " + quoted(one.string()), "first");
  ASSERT_TRUE(first.wait_for("created library at " + one.string())) << first.log();

  ProgramRun other = run_program(home, "--library " + quoted(two.string()));
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(contains(other.err, "created library at " + two.string())) << other.err;
  EXPECT_TRUE(contains(other.err, "first frame: 0 rows of 0 items")) << other.err;
  EXPECT_FALSE(contains(other.err, kHandedOver)) << other.err;
  EXPECT_FALSE(contains(first.log(), kToldOfLaterStart)) << first.log();
}

// A logout or a session manager ends the program with SIGTERM or SIGHUP: it quits as Ctrl+Q
// does, and exits cleanly.
TEST(Startup, TheSessionsSignalsQuitCleanly) {
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    TempHome home;
    RunningProgram run(home, "--library " + quoted((home.home() / "lib").string()), name);
    ASSERT_TRUE(run.wait_for("created library at ")) << run.log();
    const int status = run.stop(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(contains(run.log(), std::string(name) + " from the session: quitting"))
        << run.log();
  }
}

// The lock dies with its process: what a killed instance leaves behind does not stop the next.
TEST(Startup, KilledInstanceDoesNotBlockTheNextStart) {
  TempHome home;
  const fs::path library = home.home() / "lib";
  {
    RunningProgram killed(home, "--library " + quoted(library.string()), "killed");
    ASSERT_TRUE(killed.wait_for("created library at ")) << killed.log();
    killed.stop(SIGKILL);
  }
  ProgramRun next = run_program(home, "--library " + quoted(library.string()));
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(contains(next.err, "opened library at " + library.string())) << next.err;
  EXPECT_TRUE(contains(next.err, "first frame: 0 rows of 0 items")) << next.err;
  EXPECT_FALSE(contains(next.err, kHandedOver)) << next.err;
}

}  // namespace
