// Runs the program itself, with a temporary home and nothing else of the environment, on Qt's
// offscreen platform; each run quits once its first window has drawn a frame.
#include <sys/wait.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "library/ingest.h"
#include "library/store.h"
#include "../temp_home.h"
#include "ui/desktop/autostart.h"
#include "ui/core/settings.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

struct ProgramRun {
  // Stays -1 unless the command ended by a normal exit, so it can't be mistaken for an exit code.
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text. Inside single quotes the shell has no escape, so a quote in
// the text closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `args` and `env` go into the command unquoted, so that they can hold several words or none. A
// caller must put paths through quoted() itself.
ProgramRun run_program(const TempHome& home, const std::string& args, const std::string& env = "") {
  const fs::path out = home.root() / "out.txt";
  const fs::path err = home.root() / "err.txt";
  // `env -i` clears the environment, so only the variables named here and in `env` reach the
  // program. The output files lie in the root and not in the home folder, which
  // VersionOpensNothing expects to find empty.
  const std::string command = "env -i HOME=" + quoted(home.home().string()) +
                              " PATH=/usr/bin:/bin NO_COLOR=1 QT_QPA_PLATFORM=offscreen "
                              "VELLORAN_EXIT_AFTER_FIRST_FRAME=1 " +
                              env + " " + quoted(VELLORAN_APP_PATH) + " " + args + " >" +
                              quoted(out.string()) + " 2>" + quoted(err.string());
  const int raw = std::system(command.c_str());
  ProgramRun run;
  // std::system gives a wait status, not an exit code: the code has to be taken out of it, and is
  // there only after a normal exit.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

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
  // A regular file where a parent folder is needed makes the library impossible to create,
  // whatever rights the user running the test has.
  write_file(home.home() / "file", "not a folder");
  const fs::path library = home.home() / "file" / "lib";
  ProgramRun run = run_program(home, "--library " + quoted(library.string()));
  EXPECT_EQ(run.status, 1);
  const std::string prefix = "velloran: cannot open library at " + library.string() + ": ";
  // rfind from position 0 can match only at the very start, so this asks whether the output begins
  // with the prefix.
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  // The first line break is also the last character, so there is exactly one line. With empty
  // output both sides would be npos and equal; the prefix check above rules that out.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_FALSE(contains(run.out, "first frame")) << run.out;
  EXPECT_FALSE(fs::exists(settings::path()));
}

TEST(Startup, TheFirstWindowShowsTheItems) {
  TempHome home;
  const fs::path library = home.home() / "items";
  {
    // The block ends the store's life before the program opens the same library.
    auto store = store::Store::create(library);
    ASSERT_TRUE(store.ok()) << store.error().full();
    for (auto kind : {model::ItemKind::Text, model::ItemKind::Link, model::ItemKind::Image}) {
      ingest::NewItem item = ingest::NewItem::new_(kind);
      item.title = "Thing";
      ASSERT_TRUE(store->insert_item(item, std::nullopt).ok());
    }
  }
  ProgramRun run = run_program(home, "--library " + quoted(library.string()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "opened library at " + library.string() + " (3 items)")) << run.out;
  EXPECT_TRUE(contains(run.out, "first frame: 3 rows of 3 items")) << run.out;
}

TEST(Startup, LibraryOptionNeverWritesSettings) {
  TempHome home;
  settings::Settings before;
  before.library = "/libs/old";
  before.prefs.launchAtLogin = true;
  // Launch at login is on in the saved settings, so a run that applied them would write the
  // autostart entry; the last check relies on this.
  before.save();
  const std::string text = read_file(settings::path());
  const fs::path library = home.home() / "given";

  // The order of the words matters: the first run makes the library, and the second finds it
  // there.
  for (const char* word : {"created", "opened"}) {
    ProgramRun run = run_program(home, "--library " + quoted(library.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        contains(run.out, std::string(word) + " library at " + library.string() + " (0 items)"))
        << run.out;
  }
  EXPECT_TRUE(fs::exists(library / "library.sqlite"));
  // The file must keep its exact text, with the old library path still in it.
  EXPECT_EQ(read_file(settings::path()), text);
  EXPECT_FALSE(fs::exists(desktop::autostart_entry_path()));
}

TEST(Startup, FirstRunRecordsTheDefaultLibrary) {
  TempHome home;
  ProgramRun quiet = run_program(home, "", "VELLORAN_LOG=warn");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_FALSE(contains(quiet.out, "library at")) << quiet.out;

  // Only the library is set here; the other fields keep their defaults, and the saved file must
  // match the encoding of that byte for byte.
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

  // The demo run still uses the remembered library, and creates it, but must leave the autostart
  // entry alone even though the setting is on.
  ProgramRun demo = run_program(home, "", "VELLORAN_DEMO=light");
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_TRUE(contains(demo.out, "created library at " + before.library->string())) << demo.out;
  EXPECT_FALSE(fs::exists(desktop::autostart_entry_path()));

  // The plain run opens the library the demo run made, and this time writes the entry.
  ProgramRun run = run_program(home, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "opened library at " + before.library->string())) << run.out;
  EXPECT_TRUE(contains(read_file(desktop::autostart_entry_path()),
                       "Exec=\"" + std::string(VELLORAN_APP_PATH) + "\""));
  // Neither run may change what was saved.
  EXPECT_EQ(settings::Settings::load(), before);
}

}  // namespace
