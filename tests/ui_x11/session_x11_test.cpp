// The program on an X server without a tray host (Xvfb and openbox have none): closing its last
// library window quits it, unless it holds a system-wide key, which then still reaches it; and
// Ctrl+Q while things are still being added asks first; however it ends, or its window closes,
// what is being typed is kept, and a note being typed is on the disk a moment after its keys;
// a note open in two of its windows shows what the other writes and keeps what each typed, the
// spaces and line breaks that end a turn of typing too.
#include <signal.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include "../ui/temp_home.h"
#include "library/ingest.h"
#include "library/store.h"
#include "library/util/sqlite.h"
#include "support/files.h"
#include "x11_support.h"

namespace {

namespace fs = std::filesystem;

class SessionX11 : public ::testing::Test {
 protected:
  void TearDown() override { kill_program(); }

  // Starts the program on a new library (the folder "lib" unless named) with the preferences
  // given (members of "prefs") and its environment changed by `adjust`, and waits for its
  // library window.
  void start(const std::string& prefs, const std::function<void(QProcessEnvironment&)>& adjust = {},
             const std::string& folder = "lib") {
    test_support::write_file(home_.home() / ".config" / "velloran" / "settings.json",
                             "{\"prefs\": {" + prefs + "}}");
    QProcessEnvironment env = x11_test::program_environment(home_.home(), home_.root());
    if (adjust) adjust(env);
    library_ = home_.home() / folder;
    output_.clear();
    program_.setProcessEnvironment(env);
    program_.start(VELLORAN_APP_PATH, {"--library", QString::fromStdString(library_.string())});
    ASSERT_TRUE(program_.waitForStarted());
    window_ = find_window("^All .+ Velloran$");
    ASSERT_FALSE(window_.empty());
  }
  // Ends a program that still runs, unasked.
  void kill_program() {
    if (program_.state() == QProcess::NotRunning) return;
    program_.kill();
    program_.waitForFinished();
  }
  bool program_ended() {
    return x11_test::wait_until(app_, [&] { return program_.state() == QProcess::NotRunning; });
  }
  // The program's visible window named by `pattern`, once there is one. xdotool's search
  // walks every window and stops at an X error when one goes away under it (the last test's
  // program may still be closing its windows): it is asked again.
  std::string find_window(const QString& pattern) {
    std::string found;
    x11_test::wait_until(app_, [&] {
      QProcess search;
      search.start("xdotool", {"search", "--onlyvisible", "--pid",
                               QString::number(program_.processId()), "--name", pattern});
      if (!x11_test::wait_until(app_, [&] { return search.state() == QProcess::NotRunning; })) {
        search.kill();
        search.waitForFinished();
        return false;
      }
      found = search.readAllStandardOutput().toStdString();
      return search.exitCode() == 0 && !found.empty();
    });
    return found.substr(0, found.find('\n'));
  }
  // Runs events until the program's log (its standard error) holds `text`.
  bool output_shows(const std::string& text) {
    return x11_test::wait_until(app_, [&] {
      output_ += program_.readAllStandardError().toStdString();
      return output_.find(text) != std::string::npos;
    });
  }
  // The program's visible window named by `pattern` other than the first library window, once
  // there is one.
  std::string find_other_window(const QString& pattern) {
    std::string other;
    x11_test::wait_until(app_, [&] {
      QProcess search;
      search.start("xdotool", {"search", "--onlyvisible", "--pid",
                               QString::number(program_.processId()), "--name", pattern});
      x11_test::wait_until(app_, [&] { return search.state() == QProcess::NotRunning; });
      std::istringstream found(search.readAllStandardOutput().toStdString());
      for (std::string line; std::getline(found, line);)
        if (line != window_) other = line;
      return !other.empty();
    });
    return other;
  }
  // Makes a library in the folder `folder` holding one picture.
  void seed_picture(const std::string& folder) {
    auto store = store::Store::create(home_.home() / folder);
    ASSERT_TRUE(store.ok()) << store.error().full();
    const fs::path file = home_.root() / (folder + ".png");
    test_support::write_file(file, "harbour picture");
    auto added = ingest::ingest_file(home_.home() / folder, file, nullptr);
    ASSERT_TRUE(added.ok()) << added.error().full();
    ASSERT_TRUE(
        store->insert_item(std::get<records::NewItem>(std::move(added).value()), std::nullopt)
            .ok());
  }
  // The text of the editor that has the keys in `window`, selected and copied; the clipboard is
  // emptied first.
  std::string editor_text(const std::string& window) {
    QGuiApplication::clipboard()->clear();
    x11_test::xdotool(app_, {"windowactivate", "--sync", QString::fromStdString(window)});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    x11_test::wait_until(app_, [&] { return !QGuiApplication::clipboard()->text().isEmpty(); });
    return QGuiApplication::clipboard()->text().toStdString();
  }
  // Closes the library window with its own key (Ctrl+W).
  void close_window() { press_in_window("ctrl+w"); }
  // Presses keys ("ctrl+q") in the library window.
  void press_in_window(const QString& keys) {
    x11_test::xdotool(app_, {"windowactivate", "--sync", QString::fromStdString(window_)});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", keys});
  }
  // Starts a new note (Ctrl+Alt+N) and types `text` into it; returns once the program has taken
  // every key: the note's text, selected and copied, is on the clipboard. The note is written a
  // moment after its last key.
  void type_note(const QString& text) {
    press_in_window("ctrl+alt+n");
    // The note's row is written as its editor opens: keys typed before would go to the window.
    EXPECT_TRUE(x11_test::wait_until(app_, [&] { return notes().size() == 1; }));
    x11_test::xdotool(app_, {"type", "--delay", "20", text});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    EXPECT_TRUE(
        x11_test::wait_until(app_, [&] { return QGuiApplication::clipboard()->text() == text; }));
  }
  // The notes of the library's items, read from its database as another program would.
  std::vector<std::string> notes() const {
    std::vector<std::string> found;
    auto db =
        util::sql::Connection::open((library_ / "library.sqlite").string(), SQLITE_OPEN_READONLY);
    if (!db.ok()) return found;
    auto rows = db->prepare("SELECT coalesce(note, '') FROM item");
    if (!rows.ok()) return found;
    while (true) {
      auto row = rows->step();
      if (!row.ok() || !*row) break;
      found.push_back(rows->column_text(0));
    }
    return found;
  }

  // The library holds one picture; another program then takes its database's write lock, and
  // three pictures are pasted as a file list. Their copies wait for their rows as long as the
  // lock is held: the adds are under way whenever the test quits.
  void start_adding_under_lock(const std::string& prefs = "") {
    const fs::path library = home_.home() / "lib";
    {
      auto store = store::Store::create(library);
      ASSERT_TRUE(store.ok()) << store.error().full();
      test_support::write_file(home_.root() / "kept.png", "kept picture");
      auto kept = ingest::ingest_file(library, home_.root() / "kept.png", nullptr);
      ASSERT_TRUE(kept.ok()) << kept.error().full();
      kept_ = std::get<records::NewItem>(std::move(kept).value());
      ASSERT_TRUE(store->insert_item(kept_, std::nullopt).ok());
    }
    start(prefs);
    auto db = util::sql::Connection::open((library / "library.sqlite").string(),
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(db.ok()) << db.error().full();
    lock_ = std::move(db).value();
    ASSERT_TRUE(
        lock_.execute_batch("BEGIN IMMEDIATE; UPDATE collection SET modifiedAt = modifiedAt").ok());
    QByteArray list;
    for (int i = 0; i < 3; ++i) {
      const fs::path file = home_.root() / "pasted" / ("photo" + std::to_string(i) + ".png");
      test_support::write_file(file, "picture " + std::to_string(i));
      list += QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded() + "\r\n";
    }
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", list);
    QGuiApplication::clipboard()->setMimeData(mime);
    x11_test::xdotool(app_, {"windowactivate", "--sync", QString::fromStdString(window_)});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+v"});
    ASSERT_TRUE(output_shows("the library is busy in another program: 3 items held")) << output_;
  }
  // Ctrl+Q (or the keys given), then the keys given to the question.
  void quit_and_answer(const QStringList& keys, const QString& quit = "ctrl+q") {
    x11_test::xdotool(app_, {"key", "--clearmodifiers", quit});
    ASSERT_TRUE(output_shows(
        "asking: Velloran is still adding 3 items. Quit now and leave them out?"))
        << output_;
    // Once its box (the program's other window named so, beside the library window) has the
    // keyboard, the keys go to it.
    std::string box;
    ASSERT_TRUE(x11_test::wait_until(app_, [&] {
      // Found nothing (the library window is closed, the box not shown yet) is no failure.
      QProcess search;
      search.start("xdotool", {"search", "--onlyvisible", "--pid",
                               QString::number(program_.processId()), "--name", "^Velloran$"});
      x11_test::wait_until(app_, [&] { return search.state() == QProcess::NotRunning; });
      std::istringstream found(search.readAllStandardOutput().toStdString());
      for (std::string line; std::getline(found, line);)
        if (line != window_) box = line;
      return !box.empty() &&
             x11_test::run(app_, "xdotool", {"getactivewindow"}) == box + "\n";
    }));
    x11_test::xdotool(app_, QStringList{"key", "--clearmodifiers"} + keys);
  }
  void release_lock() { ASSERT_TRUE(lock_.execute_batch("COMMIT").ok()); }
  int64_t library_rows() {
    auto db = util::sql::Connection::open((home_.home() / "lib" / "library.sqlite").string(),
                                          SQLITE_OPEN_READONLY);
    if (!db.ok()) return -1;
    auto count = db->prepare("SELECT count(*) FROM item");
    if (!count.ok() || !count->step().ok()) return -1;
    return count->column_int(0);
  }
  // The files under the library's items folder whose names are an add's temporary ones.
  size_t partial_files() {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(home_.home() / "lib" / "items"))
      n += e.path().filename().native().starts_with(ingest::kPartialPrefix);
    return n;
  }

  kit::App app_{kit::AppOptions::for_testing()};
  TempHome home_;
  util::sql::Connection lock_;
  records::NewItem kept_;
  QProcess program_;
  fs::path library_;
  std::string window_;
  std::string output_;
};

TEST_F(SessionX11, WithAGlobalKeyHeldTheProgramOutlivesItsLastWindow) {
  start("");  // the launcher's and the shelf's keys on
  close_window();
  x11_test::xdotool(app_, {"key", "super+shift+k"});
  EXPECT_FALSE(find_window("^Launcher .+ Velloran$").empty());
  EXPECT_EQ(program_.state(), QProcess::Running);
}

// The window manager reads the title that names what the window shows, once (Qt adds the
// program's name to a title that does not end in it), and the window class of the desktop entry.
TEST_F(SessionX11, TheLibraryWindowIsTitledByItsRoute) {
  start("");
  const QString id = QString::fromStdString(window_);
  auto name = [&] { return x11_test::run(app_, "xdotool", {"getwindowname", id}); };
  // Read until it shows: the search above may find the window while its title is being written.
  EXPECT_TRUE(x11_test::wait_until(app_, [&] { return name() == "All \u2014 Velloran\n"; }))
      << name();
  x11_test::xdotool(app_, {"windowactivate", "--sync", id});
  x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+2"});
  EXPECT_TRUE(x11_test::wait_until(app_, [&] { return name() == "Inbox \u2014 Velloran\n"; }))
      << name();
  EXPECT_EQ(x11_test::run(app_, "xprop", {"-id", id, "WM_CLASS"}),
            "WM_CLASS(STRING) = \"velloran\", \"velloran\"\n");
}

// On a desktop without a browser or a capture tool (a PATH without them, no session bus for
// the portal), L on a link and Ctrl+Shift+S name what is missing. The link is pasted from a
// uri-list that opens with a comment line, which Qt offers as plain text too.
TEST_F(SessionX11, WithoutABrowserOrACaptureToolTheProgramSaysWhatIsMissing) {
  start("", [&](QProcessEnvironment& env) {
    const fs::path bin = home_.root() / "bin";
    fs::create_directories(bin);
    env.insert("PATH", QString::fromStdString(bin.string()));
    env.remove("BROWSER");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
  });
  auto* mime = new QMimeData;
  mime->setData("text/uri-list", "# a comment\r\nhttps://example.org/ferry\r\n");
  QGuiApplication::clipboard()->setMimeData(mime);
  const QString id = QString::fromStdString(window_);
  x11_test::xdotool(app_, {"windowactivate", "--sync", id});
  x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+v"});
  x11_test::xdotool(app_, {"key", "--clearmodifiers", "l"});
  EXPECT_TRUE(output_shows("could not open https://example.org/ferry: no program")) << output_;
  x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+shift+s"});
  EXPECT_TRUE(output_shows("screenshot failed: no portal and no capture tool")) << output_;
}

TEST_F(SessionX11, WithoutAGlobalKeyTheLastWindowClosedQuits) {
  start("\"launcherHotkey\": false, \"shelfEnabled\": false");
  close_window();
  EXPECT_TRUE(x11_test::wait_until(app_, [&] { return program_.state() == QProcess::NotRunning; }));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

// "Quit" ends the program at once, with what the library held and no copy of the adds left.
TEST_F(SessionX11, QuitWhileAddingAsksAndQuitLeavesTheAddsOut) {
  start_adding_under_lock();
  quit_and_answer({"Tab", "space"});  // from the default answer to the other one
  ASSERT_TRUE(program_ended()) << output_;
  EXPECT_EQ(program_.exitCode(), 0);
  output_ += program_.readAllStandardError().toStdString();
  EXPECT_NE(output_.find("answered: Quit"), std::string::npos) << output_;
  EXPECT_EQ(partial_files(), 0u);
  release_lock();
  EXPECT_EQ(library_rows(), 1);
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(home_.home() / "lib" / "items"))
    if (e.is_regular_file())
      files.insert(fs::relative(e.path(), home_.home() / "lib" / "items").string());
  EXPECT_EQ(files, std::set<std::string>{*kept_.filePath});
  EXPECT_EQ(test_support::read_file(home_.home() / "lib" / "items" / *kept_.filePath),
            "kept picture");
}

// Escape keeps adding: the pictures arrive once the lock is let go, and a later Ctrl+Q quits
// without asking.
TEST_F(SessionX11, EscapeAtTheQuitQuestionKeepsAdding) {
  start_adding_under_lock();
  quit_and_answer({"Escape"});
  ASSERT_TRUE(output_shows("answered: Keep Adding")) << output_;
  release_lock();
  EXPECT_TRUE(x11_test::wait_until(app_, [&] { return library_rows() == 4; }));
  EXPECT_EQ(program_.state(), QProcess::Running);
  EXPECT_EQ(partial_files(), 0u);
  x11_test::xdotool(app_, {"windowactivate", "--sync", QString::fromStdString(window_)});
  x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+q"});
  ASSERT_TRUE(program_ended()) << output_;
  EXPECT_EQ(program_.exitCode(), 0);
  output_ += program_.readAllStandardError().toStdString();
  EXPECT_EQ(output_.find("asking:", output_.find("asking:") + 1), std::string::npos) << output_;
  EXPECT_EQ(library_rows(), 4);
}

// Without a tray or a global key, closing the last window while adding asks as Quit does; Keep
// Adding goes on with no window, and the program ends once the pictures are in.
TEST_F(SessionX11, KeepAddingAfterTheLastWindowEndsOnceAdded) {
  start_adding_under_lock("\"launcherHotkey\": false, \"shelfEnabled\": false");
  quit_and_answer({"Escape"}, "ctrl+w");
  ASSERT_TRUE(output_shows("answered: Keep Adding")) << output_;
  EXPECT_EQ(program_.state(), QProcess::Running);
  release_lock();
  ASSERT_TRUE(program_ended()) << output_;
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_EQ(library_rows(), 4);
  EXPECT_EQ(partial_files(), 0u);
}

// A note being typed when the program ends, or when its window closes, is kept. The program
// quits cleanly, or, after Ctrl+W with the launcher's key held, runs on without a window.
TEST_F(SessionX11, ANoteBeingTypedIsKeptHoweverTheProgramEndsOrItsWindowCloses) {
  struct Ending {
    const char* what;
    std::function<void()> end;
    bool quits;
  };
  const std::vector<Ending> endings = {
      {"Ctrl+Q", [&] { press_in_window("ctrl+q"); }, true},
      {"SIGTERM", [&] { program_.terminate(); }, true},
      {"SIGHUP", [&] { ::kill(static_cast<pid_t>(program_.processId()), SIGHUP); }, true},
      {"Ctrl+W", [&] { close_window(); }, false},
  };
  const QString typed = "Meeting at noon";
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    ASSERT_NO_FATAL_FAILURE(start("", {}, std::string("lib-") + ending.what));
    type_note(typed);
    // The last key is in the field alone when the program is told to end.
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "End"});
    x11_test::xdotool(app_, {"type", "!"});
    ending.end();
    if (ending.quits) {
      EXPECT_TRUE(program_ended());
      EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(program_.exitCode(), 0);
    }
    EXPECT_TRUE(x11_test::wait_until(app_, [&] {
      return notes() == std::vector<std::string>{typed.toStdString() + "!"};
    })) << (notes().empty() ? "no item" : notes().front());
    EXPECT_EQ(program_.state() == QProcess::Running, !ending.quits);
    kill_program();
  }
}

// A note being typed is written a moment after its keys, its editor still open: a kill -9 (or a
// power cut) then leaves the note, not an empty one.
TEST_F(SessionX11, ANoteBeingTypedOutlivesAKillAMomentAfterItsKeys) {
  const std::string typed = "Meeting at noon";
  ASSERT_NO_FATAL_FAILURE(start(""));
  type_note(QString::fromStdString(typed));
  EXPECT_TRUE(x11_test::wait_until(app_, [&] {
    return notes() == std::vector<std::string>{typed};
  })) << (notes().empty() ? "no item" : notes().front());
  ::kill(static_cast<pid_t>(program_.processId()), SIGKILL);
  EXPECT_TRUE(program_ended());
  EXPECT_EQ(program_.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(notes(), std::vector<std::string>{typed});
}

// The item's note opened in one window and typed into, then opened in a second window (Ctrl+N),
// added to there and left by Escape: the first window's editor shows the whole note, and
// neither leaving it without typing nor typing on in both in turn, then Ctrl+Q, loses a word of
// either window.
TEST_F(SessionX11, ANoteOpenInTwoWindowsKeepsWhatEachTyped) {
  const std::string both = "red boat and a blue sail";
  struct Case {
    const char* what;
    // In the window that typed "red boat" (its editor still open, showing the whole note); `two`
    // is the other one, whose editor was left.
    std::function<void(const QString& two)> steps;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"left without typing", [&](const QString&) { press_in_window("Escape"); }, both},
      {"typed in both in turn",
       [&](const QString& two) {
         press_in_window("ctrl+End");
         x11_test::xdotool(app_, {"type", "--delay", "20", ", big"});
         EXPECT_TRUE(x11_test::wait_until(
             app_, [&] { return notes() == std::vector<std::string>{both + ", big"}; }));
         x11_test::xdotool(app_, {"windowactivate", "--sync", two});
         x11_test::xdotool(app_, {"key", "--clearmodifiers", "n", "ctrl+End"});
         x11_test::xdotool(app_, {"type", "!"});
       },
       both + ", big!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string("lib-") + c.what;
    ASSERT_NO_FATAL_FAILURE(seed_picture(folder));
    ASSERT_NO_FATAL_FAILURE(start("", {}, folder));
    press_in_window("ctrl+a");
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "n"});
    x11_test::xdotool(app_, {"type", "--delay", "20", "red boat"});
    ASSERT_TRUE(x11_test::wait_until(
        app_, [&] { return notes() == std::vector<std::string>{"red boat"}; }));

    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+n"});
    const QString two = QString::fromStdString(find_other_window("^All .+ Velloran$"));
    ASSERT_FALSE(two.isEmpty());
    x11_test::xdotool(app_, {"windowactivate", "--sync", two});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+a", "n", "ctrl+End"});
    x11_test::xdotool(app_, {"type", "--delay", "20", " and a blue sail"});
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "Escape"});
    ASSERT_TRUE(
        x11_test::wait_until(app_, [&] { return notes() == std::vector<std::string>{both}; }));
    EXPECT_EQ(editor_text(window_), both);

    c.steps(two);
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+q"});
    EXPECT_TRUE(program_ended());
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(notes(), std::vector<std::string>{c.note});
    kill_program();
  }
}

// One note typed in turns in two windows, both editors opened on it empty (the item selected,
// N): each turn is written, and so shown in the other window, before the other types on. The
// spaces and line breaks that end a turn are kept where the caret was, in the order typed, while
// the note is typed; the note is trimmed once Ctrl+Q leaves both.
TEST_F(SessionX11, ANoteTypedInTurnsInTwoWindowsKeepsItsSpacesAndLineBreaks) {
  struct Case {
    const char* what;
    std::vector<std::string> turns;  // in the first window, then the second, and so on
    std::string note;
  };
  const std::vector<Case> cases = {
      {"words", {"one ", "two ", "three ", "four ", "five"}, "one two three four five"},
      {"lines", {"line1", "\n", "line2", "\n"}, "line1\nline2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string("lib-turns-") + c.what;
    ASSERT_NO_FATAL_FAILURE(seed_picture(folder));
    ASSERT_NO_FATAL_FAILURE(start("", {}, folder));
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+n"});
    const std::string two = find_other_window("^All .+ Velloran$");
    ASSERT_FALSE(two.empty());
    for (const std::string& window : {window_, two}) {
      x11_test::xdotool(app_, {"windowactivate", "--sync", QString::fromStdString(window)});
      x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+a", "n"});
    }
    std::string typed;
    for (size_t turn = 0; turn < c.turns.size(); ++turn) {
      const std::string& text = c.turns[turn];
      const QString window = QString::fromStdString(turn % 2 == 0 ? window_ : two);
      x11_test::xdotool(app_, {"windowactivate", "--sync", window});
      if (text == "\n") {
        x11_test::xdotool(app_, {"key", "--clearmodifiers", "Return"});
      } else {
        x11_test::xdotool(app_, {"type", "--delay", "20", QString::fromStdString(text)});
      }
      typed += text;
      ASSERT_TRUE(x11_test::wait_until(app_, [&] {
        return notes() == std::vector<std::string>{typed};
      })) << (notes().empty() ? "no item" : notes().front());
    }
    x11_test::xdotool(app_, {"key", "--clearmodifiers", "ctrl+q"});
    EXPECT_TRUE(program_ended());
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(notes(), std::vector<std::string>{c.note});
    kill_program();
  }
}

}  // namespace
