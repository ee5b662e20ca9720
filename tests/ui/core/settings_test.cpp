/*
 * Exercises both directions of the settings file: text parsed into settings and a list of faults,
 * and settings encoded as JSON, then the two together through the file itself. Tests of text alone
 * need no home; those that touch the file make a temporary home first, because the settings path
 * lies under it. The damage tests keep one order: write the damaged text, let a writer change
 * something, then look at the settings file, the one kept aside, or both.
 */
#include "ui/core/settings.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/util/clock.h"
#include "../temp_home.h"
#include "support/files.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using settings::Settings;

TEST(Settings, MissingFileGivesDefaults) {
  TempHome home;
  EXPECT_EQ(settings::path(), home.home() / ".config/velloran/settings.json");
  EXPECT_EQ(settings::default_library(), home.home() / "Pictures/Velloran Library");
  // Without a file the library stays unset; the default library's path is not filled in for it.
  EXPECT_EQ(Settings::load(), Settings{});
}

// A case that leaves `faults` out expects none, so the table of good texts also guards against
// faults reported for nothing.
struct ParseCase {
  const char* name;
  std::string text;
  // What is read: the defaults changed by this.
  std::function<void(Settings&)> expected;
  // What could not be read, in order.
  std::vector<std::string> faults = {};
};

// Compares the whole of the settings, not only the fields a case changes, so a value that lands in
// the wrong field fails too. The faults must agree in number, wording and order.
void expect_parse(const ParseCase& c) {
  SCOPED_TRACE(c.name);
  settings::Reading reading = settings::parse(c.text);
  Settings expected;
  c.expected(expected);
  EXPECT_EQ(reading.settings, expected);
  EXPECT_EQ(reading.faults, c.faults);
}

// Unknown keys are passed over at both levels, even when repeated, and a known name counts only in
// its own place: a `library` inside an unknown object is neither read nor reported as given twice.
// A null for the library, the time, the provider or the model source reads as unset.
TEST(Settings, Parse) {
  auto defaults = [](Settings&) {};
  const std::vector<ParseCase> cases = {
      {"one pref", R"({"prefs": {"menuBarIcon": false}})",
       [](Settings& s) { s.prefs.menuBarIcon = false; }},
      {"unknown keys anywhere", R"({"x": 1, "prefs": {"y": [1], "shelfPinned": true}, "z": {}})",
       [](Settings& s) { s.prefs.shelfPinned = true; }},
      {"unknown key twice", R"({"x": 1, "x": 2, "prefs": {"y": 1, "y": 2}})", defaults},
      {"known key twice inside an unknown object", R"({"x": {"library": 1, "library": 2}})",
       defaults},
      {"integer time and a library", R"({"library": "/a b", "orlithImportedAt": 1700000000})",
       [](Settings& s) {
         s.library = "/a b";
         s.orlithImportedAt = 1700000000.0;
       }},
      {"fractional time", R"({"orlithImportedAt": 12.5})",
       [](Settings& s) { s.orlithImportedAt = 12.5; }},
      {"nulls", R"({"library": null, "orlithImportedAt": null, "prefs": {"aiProvider": null}})",
       defaults},
      {"list and provider", R"({"prefs": {"ringExcluded": ["a", "b"], "aiProvider": "codex"}})",
       [](Settings& s) {
         // The file's key is `ringExcluded` though the field is `railExcluded`. The key has to
         // stay as it is, or lists already saved would be passed over as unknown.
         s.prefs.railExcluded = {"a", "b"};
         s.prefs.aiProvider = ai::Provider::Codex;
       }},
      {"white space after the value", "{}\n  \n", defaults},
      {"byte order mark first", "\xef\xbb\xbf{\"library\": \"/a\"}",
       [](Settings& s) { s.library = "/a"; }},
      {"model source", R"({"clipModelSource": "https://mirror.test/clip/resolve/main"})",
       [](Settings& s) { s.clipModelSource = "https://mirror.test/clip/resolve/main"; }},
      {"model source null", R"({"clipModelSource": null})", defaults},
  };
  for (const auto& c : cases) expect_parse(c);
}

// A value that cannot be read takes its default and names the fault; the rest of the file stands.
TEST(Settings, ParseKeepsWhatCanBeRead) {
  using namespace std::string_literals;
  auto defaults = [](Settings&) {};
  // Many cases put a good value before or after the damaged one, so a reader that gave up at the
  // damage, or threw away what it had, would fail.
  auto library_a = [](Settings& s) { s.library = "/a"; };
  auto pinned = [](Settings& s) { s.prefs.shelfPinned = true; };
  const std::string wrong = ": a value of the wrong type";
  // A fault is the key, with `prefs.` before a preference's, then a colon and the reason. Of a key
  // given twice the last readable value wins: "/a" then "/b" gives "/b", but "/a" then 3 keeps
  // "/a" and names two faults, the repetition first. A second `prefs` object adds to the first and
  // does not reset it.
  const std::vector<ParseCase> cases = {
      {"model source as number", R"({"clipModelSource": 1, "library": "/a"})", library_a,
       {"clipModelSource" + wrong}},
      {"model source twice", R"({"clipModelSource": "a", "clipModelSource": "b"})",
       [](Settings& s) { s.clipModelSource = "b"; }, {"clipModelSource: given twice"}},
      {"flag as text", R"({"library": "/a", "prefs": {"menuBarIcon": "false", "shelfPinned": true}})",
       [](Settings& s) {
         s.library = "/a";
         s.prefs.shelfPinned = true;
       },
       {"prefs.menuBarIcon" + wrong}},
      {"library twice", R"({"library": "/a", "library": "/b"})",
       [](Settings& s) { s.library = "/b"; }, {"library: given twice"}},
      {"a bad value after a good one", R"({"library": "/a", "library": 3})", library_a,
       {"library: given twice", "library" + wrong}},
      {"pref twice", R"({"prefs": {"shelfPinned": true, "shelfPinned": true}})", pinned,
       {"prefs.shelfPinned: given twice"}},
      {"prefs twice", R"({"prefs": {"shelfPinned": true}, "prefs": {}})", pinned,
       {"prefs: given twice"}},
      {"number in the list", R"({"prefs": {"ringExcluded": ["a", 1], "shelfPinned": true}})",
       pinned, {"prefs.ringExcluded" + wrong}},
      {"unknown provider", R"({"prefs": {"aiProvider": "gpt", "shelfPinned": true}})", pinned,
       {"prefs.aiProvider" + wrong}},
      {"time as text", R"({"orlithImportedAt": "1", "library": "/a"})", library_a,
       {"orlithImportedAt" + wrong}},
      {"library as number", R"({"library": 3, "prefs": {"shelfPinned": true}})", pinned,
       {"library" + wrong}},
      {"empty library", R"({"library": "", "prefs": {"shelfPinned": true}})", pinned,
       {"library: an empty path"}},
      {"prefs as null", R"({"prefs": null, "library": "/a"})", library_a, {"prefs" + wrong}},
      {"number out of range", R"({"library": "/a", "orlithImportedAt": 1e999})", library_a,
       {"orlithImportedAt: cannot be read"}},
      {"pref out of range", R"({"library": "/a", "prefs": {"shelfPinned": -1e999}})", library_a,
       {"prefs.shelfPinned: cannot be read"}},
      {"not JSON for a value", R"({"library": "/a", "prefs": {"searchByMeaning": yes, "shelfPinned": true}})",
       [](Settings& s) {
         // The bare word `yes` costs only its own key; the member after it is still read.
         s.library = "/a";
         s.prefs.shelfPinned = true;
       },
       {"prefs.searchByMeaning: cannot be read"}},
      {"unknown key not JSON", R"({"x": [1, 2}, "library": "/a"})", library_a,
       {"x: cannot be read"}},
      {"NUL inside a text", R"({"library": "/a)" + "\0"s + R"(b", "prefs": {"shelfPinned": true}})",
       pinned, {"library: cannot be read"}},
      {"NUL for a value", "{\"prefs\": {\"menuBarIcon\": \0, \"shelfPinned\": true}}"s, pinned,
       {"prefs.menuBarIcon: cannot be read"}},
      {"bad UTF-8", "{\"library\": \"\xff\", \"prefs\": {\"shelfPinned\": true}}", pinned,
       {"library: cannot be read"}},
      {"cut short", R"({"library": "/a", "prefs": {"shelfPinned": true)", [](Settings& s) {
         // Both objects are left open, so each is reported, the outer one first, and the members
         // complete before the end still count.
         s.library = "/a";
         s.prefs.shelfPinned = true;
       },
       {"cut short", "prefs: cut short"}},
      {"a comma before the brace", R"({"library": "/a",})", library_a,
       {"a comma before the closing brace"}},
      {"a member without a key", R"({"library": "/a", 5, "prefs": {"shelfPinned": true}})",
       [](Settings& s) {
         // The stray 5 costs no neighbour: the members on both sides of it are read.
         s.library = "/a";
         s.prefs.shelfPinned = true;
       },
       {"a member that is not \"key\": value"}},
      {"not an object", R"([1])", defaults, {"not a JSON object"}},
      {"not JSON", "library", defaults, {"not a JSON object"}},
      {"empty", "", defaults, {"not a JSON object"}},
      {"NUL before the value", "\0{}"s, defaults, {"not a JSON object"}},
  };
  for (const auto& c : cases) expect_parse(c);
}

// Anything but spaces, tabs, line feeds and carriage returns after the object is a fault, a
// NUL byte included; the object stands.
TEST(Settings, TextAfterTheObjectIsSkipped) {
  using namespace std::string_literals;
  // The icon's default is true, so a false below proves that the object was read and not swapped
  // for the defaults. The `s` suffix on the literals added to it keeps their NUL bytes; a plain
  // literal would end at the first one.
  const std::string value = R"({"prefs": {"menuBarIcon": false}})";
  // A byte order mark is accepted at the very start of the text, but after the object it is a
  // fault like the rest.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"NUL then a second value", value + "\0{\"prefs\": 5}"s},
      {"NUL at the end", value + "\0"s},
      {"NUL after white space", value + " \n\0 "s},
      {"NUL then text", value + "\0garbage"s},
      {"text", value + " x"},
      {"a second value", value + "{}"},
      {"comment", value + " // note"},
      {"form feed", value + "\f"},
      {"vertical tab", value + "\v"},
      {"no-break space", value + "\xc2\xa0"},
      {"byte order mark after", value + "\xef\xbb\xbf"},
      {"closing brace", value + "}"},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    settings::Reading reading = settings::parse(text);
    EXPECT_FALSE(reading.settings.prefs.menuBarIcon);
    EXPECT_EQ(reading.faults, std::vector<std::string>{"text after the object"});
  }
  // The four characters JSON counts as white space may follow the object in any number.
  settings::Reading clean = settings::parse(value + " \t\r\n");
  EXPECT_FALSE(clean.settings.prefs.menuBarIcon);
  EXPECT_TRUE(clean.faults.empty());

  // The same through the file.
  TempHome home;
  write_file(settings::path(), value + "\0{\"prefs\": 5}"s);
  EXPECT_FALSE(Settings::load().prefs.menuBarIcon);
}

// One bad value no longer costs the library and the preferences: they are read, the damaged
// file is kept aside before the next write replaces it, and the faults are named for the start
// to tell.
TEST(Settings, DamagedFileIsKeptAsideAndTheRestStands) {
  using namespace std::string_literals;
  const std::string library = "/home/me/My Library";
  // Pastes `search` in as it stands, without quotes, so a case can put raw bytes there or even a
  // further member: `true, "menuBarIcon": false` makes that key appear twice.
  auto file = [&](const std::string& search) {
    return R"({"library": ")" + library +
           R"(", "orlithImportedAt": 1700000000, "prefs": {"menuBarIcon": false, )"
           R"("searchByMeaning": )" +
           search + R"(, "ringExcluded": ["firefox"], "aiProvider": "codex"}})";
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // The case cut short loses its last two characters, which are the two closing braces, so each
  // member is still complete.
  const std::vector<Case> cases = {
      {"wrong type", file(R"("yes")")},
      {"duplicate key", file(R"(true, "menuBarIcon": false)")},
      {"number out of range", file("1e999")},
      {"NUL byte", file("\0"s)},
      {"garbage value", file("yes please")},
      {"garbage after", file("true") + "\n\0\0garbage"s},
      {"cut short", file("true").substr(0, file("true").size() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so that a file kept aside by one cannot pass for the next one's.
    TempHome home;
    write_file(settings::path(), c.text);

    settings::Reading reading = settings::read();
    EXPECT_FALSE(reading.faults.empty());
    Settings expected;
    expected.library = library;
    expected.orlithImportedAt = 1700000000.0;
    expected.prefs.menuBarIcon = false;
    expected.prefs.railExcluded = {"firefox"};
    expected.prefs.aiProvider = ai::Provider::Codex;
    // This value differs by case, true where the text after the key can be read and the default
    // false where it cannot, so it is copied from the reading and left out of the comparison.
    expected.prefs.searchByMeaning = reading.settings.prefs.searchByMeaning;  // read or default
    EXPECT_EQ(reading.settings, expected);

    // Remembers the library already read, so the settings stay equal to `expected` and the rewrite
    // is the only effect.
    settings::remember_library(library);
    EXPECT_EQ(read_file(settings::broken_path()), c.text);
    settings::Reading rewritten = settings::read();
    EXPECT_TRUE(rewritten.faults.empty());
    EXPECT_EQ(rewritten.settings, expected);

    // A whole file is replaced in place; the kept one stays as it was.
    settings::mark_orlith_imported();
    EXPECT_EQ(read_file(settings::broken_path()), c.text);
  }
}

TEST(Settings, UnreadableFileIsKeptAside) {
  TempHome home;
  write_file(settings::path(), "not settings");
  EXPECT_EQ(settings::read().faults, std::vector<std::string>{"not a JSON object"});
  // Nothing could be read, so there is nothing to carry over: the old text goes aside and the new
  // file is the defaults with this library.
  settings::remember_library("/libs/new");
  EXPECT_EQ(read_file(settings::broken_path()), "not settings");
  EXPECT_EQ(Settings::load().library, std::filesystem::path("/libs/new"));
}

// When the damaged file cannot be moved aside, it is not replaced either.
TEST(Settings, DamagedFileThatCannotBeKeptIsNotReplaced) {
  TempHome home;
  const std::string damaged = R"({"library": "/libs/mine", "prefs": {"menuBarIcon": 0}})";
  write_file(settings::path(), damaged);
  // A file beneath the kept-aside path makes that path a directory, and a file cannot be renamed
  // over a directory.
  write_file(settings::broken_path() / "in the way", "x");
  settings::remember_library("/libs/other");
  // The new library is given up rather than the damaged text, which may be the only copy of the
  // user's settings.
  EXPECT_EQ(read_file(settings::path()), damaged);
}

// A missing file is not damage, unlike an empty text, which is reported as not a JSON object.
TEST(Settings, MissingFileHasNoFault) {
  TempHome home;
  EXPECT_TRUE(settings::read().faults.empty());
}

TEST(Settings, WrittenForm) {
  Settings s;
  // Fixes the whole layout: the order of the keys, two spaces for each level and no line feed at
  // the end. Unset values are written as null, except the model source, which is left out.
  EXPECT_EQ(*settings::encode(s), R"({
  "library": null,
  "orlithImportedAt": null,
  "prefs": {
    "launchAtLogin": false,
    "menuBarIcon": true,
    "closeTabAfterSaving": true,
    "launcherHotkey": true,
    "shelfEnabled": true,
    "shelfEdgeTrigger": false,
    "shelfPinned": false,
    "ringEnabled": true,
    "ringRequireModifier": false,
    "ringBrowsersOnly": false,
    "ringExcluded": [],
    "instantAi": true,
    "searchByMeaning": false,
    "aiProvider": null,
    "allowAiApps": false,
    "allowScripts": false
  }
})");

  s.library = "/home/me/Pictures/My \"Lib\"";
  // A quarter is exact in binary, so the time is written and read back without rounding.
  s.orlithImportedAt = 1700000000.25;
  s.prefs.launchAtLogin = true;
  s.prefs.railExcluded = {"com.example.one", "org.example.two"};
  s.prefs.aiProvider = ai::Provider::ClaudeApi;
  s.clipModelSource = "https://mirror.test/clip/resolve/main";
  auto text = settings::encode(s);
  ASSERT_TRUE(text.ok());
  // The fragments include indentation and commas, so they check a member's place as well as its
  // value; the model source comes last, after `prefs`.
  EXPECT_NE(text->find("  \"library\": \"/home/me/Pictures/My \\\"Lib\\\"\",\n"),
            std::string::npos);
  EXPECT_NE(text->find("  \"orlithImportedAt\": 1700000000.25,\n"), std::string::npos);
  EXPECT_NE(text->find("    \"ringExcluded\": [\n      \"com.example.one\",\n      "
                       "\"org.example.two\"\n    ],\n"),
            std::string::npos);
  EXPECT_NE(text->find("    \"aiProvider\": \"claude-api\",\n"), std::string::npos);
  EXPECT_NE(text->find("  },\n  \"clipModelSource\": \"https://mirror.test/clip/resolve/main\"\n}"),
            std::string::npos);
  // What is written must read back equal and without a fault, or the program would take its own
  // file for a damaged one.
  settings::Reading again = settings::parse(*text);
  EXPECT_EQ(again.settings, s);
  EXPECT_TRUE(again.faults.empty());

  // JSON has no NaN, so such a time is written as null, which reads back as unset.
  s.orlithImportedAt = std::nan("");
  EXPECT_NE(settings::encode(s)->find("\"orlithImportedAt\": null"), std::string::npos);
}

TEST(Settings, PathThatIsNotUtf8IsNotWritten) {
  TempHome home;
  write_file(settings::path(), "{}");
  Settings s;
  // The byte 0xff never occurs in UTF-8, yet a Linux path may hold it.
  s.library = "/a/\xff";
  auto text = settings::encode(s);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "path contains invalid UTF-8 characters");
  // Settings that cannot be encoded must leave the file as it was, neither emptied nor half
  // written.
  s.save();
  EXPECT_EQ(read_file(settings::path()), "{}");
}

TEST(Settings, WritersKeepEachOthersParts) {
  TempHome home;
  write_file(settings::path(), R"({"unknown": 1, "prefs": {"shelfPinned": true, "old": 2},
                                   "clipModelSource": "https://mirror.test/m"})");
  // Fixes the time that the import mark records, so that it can be compared exactly; the override
  // is taken off as soon as the mark is made.
  util::set_clock_for_testing([] { return 1234.5; });
  settings::mark_orlith_imported();
  util::set_clock_for_testing(nullptr);
  settings::remember_library("/libs/one");

  // Each writer has to start from what the file holds and change only its own part: the second
  // keeps the first one's time, and both keep the pinned shelf and the model source.
  Settings expected;
  expected.library = "/libs/one";
  expected.orlithImportedAt = 1234.5;
  expected.prefs.shelfPinned = true;
  expected.clipModelSource = "https://mirror.test/m";
  EXPECT_EQ(Settings::load(), expected);
  const std::string text = read_file(settings::path());
  // The file is exactly the encoded settings, so unknown keys, though accepted in reading, do not
  // survive a write.
  EXPECT_EQ(text, *settings::encode(expected));
  EXPECT_EQ(text.find("unknown"), std::string::npos);
}

// A write that runs out of room (here: past the process's file size limit) must leave the
// old file whole and no temporary file behind.
TEST(Settings, FailedWriteKeepsTheOldFile) {
  TempHome home;
  Settings old;
  old.library = "/libs/old";
  old.save();
  const std::string before = read_file(settings::path());
  // With an empty text here the comparison at the end would prove nothing.
  ASSERT_FALSE(before.empty());

  Settings big;
  // 500 names of 100 characters come to more than 50,000 bytes, far past the limit of 4096 set
  // below.
  big.prefs.railExcluded.assign(500, std::string(100, 'x'));
  // The limit is set in a child process because it holds for the whole process, and a lowered hard
  // limit cannot be raised again without privileges; set here, it would reach the later tests.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Writing past the limit raises this signal, which ends the process by default. With it
    // ignored the write returns an error instead, and the saving code has to deal with that.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    big.save();
    // Leaves without running the exit handlers or flushing the output buffers copied from the
    // parent, which would otherwise run or be printed twice.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal would leave the old file whole too, but without having come through
  // the failed write, so a normal exit is required first.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(read_file(settings::path()), before);
  // Only the settings file may be in the directory; a temporary file left behind would make the
  // count 2.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings::path().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
