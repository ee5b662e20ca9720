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
  EXPECT_EQ(Settings::load(), Settings{});
}

struct ParseCase {
  const char* name;
  std::string text;
  // Nothing: the whole file reads as the defaults.
  std::function<void(Settings&)> expected;
};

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
         s.prefs.ringExcluded = {"a", "b"};
         s.prefs.aiProvider = intel::Provider::Codex;
       }},
      {"white space after the value", "{}\n  \n", defaults},
      {"model source", R"({"clipModelSource": "https://mirror.test/clip/resolve/main"})",
       [](Settings& s) { s.clipModelSource = "https://mirror.test/clip/resolve/main"; }},
      {"model source null", R"({"clipModelSource": null})", defaults},
      {"model source as number", R"({"clipModelSource": 1})", nullptr},
      {"model source twice", R"({"clipModelSource": "a", "clipModelSource": "a"})", nullptr},
      {"flag as text", R"({"prefs": {"menuBarIcon": "false"}})", nullptr},
      {"library twice", R"({"library": "/a", "library": "/b"})", nullptr},
      {"pref twice", R"({"prefs": {"shelfPinned": true, "shelfPinned": true}})", nullptr},
      {"prefs twice", R"({"prefs": {}, "prefs": {}})", nullptr},
      {"number in the list", R"({"prefs": {"ringExcluded": ["a", 1]}})", nullptr},
      {"unknown provider", R"({"prefs": {"aiProvider": "gpt"}})", nullptr},
      {"time as text", R"({"orlithImportedAt": "1"})", nullptr},
      {"library as number", R"({"library": 3})", nullptr},
      {"prefs as null", R"({"prefs": null})", nullptr},
      {"not an object", R"([1])", nullptr},
      {"not JSON", "{library", nullptr},
      {"text after the value", "{} x", nullptr},
      {"a second value", "{}{}", nullptr},
      {"comment", "{} // note", nullptr},
      {"empty", "", nullptr},
      {"bad UTF-8", "{\"library\": \"\xff\"}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = settings::parse(c.text);
    if (!c.expected) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    Settings expected;
    c.expected(expected);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, expected);
  }
}

// Only spaces, tabs, line feeds and carriage returns may follow the value; anything
// else after it, a NUL byte included, makes the whole file read as the defaults.
TEST(Settings, AnythingButWhiteSpaceAfterTheValueGivesDefaults) {
  using namespace std::string_literals;
  const std::string value = R"({"prefs": {"menuBarIcon": false}})";
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"NUL then a second value", value + "\0{\"prefs\": 5}"s},
      {"NUL at the end", value + "\0"s},
      {"NUL after white space", value + " \n\0 "s},
      {"NUL then text", value + "\0garbage"s},
      {"NUL inside a text", R"({"library": "/a)" + "\0"s + R"(b"})"},
      {"NUL before the value", "\0"s + value},
      {"form feed", value + "\f"},
      {"vertical tab", value + "\v"},
      {"no-break space", value + "\xc2\xa0"},
      {"byte order mark after", value + "\xef\xbb\xbf"},
      {"closing brace", value + "}"},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(settings::parse(text).has_value());
  }
  auto clean = settings::parse(value + " \t\r\n");
  ASSERT_TRUE(clean.has_value());
  EXPECT_FALSE(clean->prefs.menuBarIcon);

  // The same through the file: the first value alone does not count.
  TempHome home;
  write_file(settings::path(), value + "\0{\"prefs\": 5}"s);
  EXPECT_EQ(Settings::load(), Settings{});
}

TEST(Settings, DamagedFileReadsAsDefaults) {
  TempHome home;
  write_file(settings::path(), R"({"library": "/a", "prefs": {"menuBarIcon": "no"}})");
  EXPECT_EQ(Settings::load(), Settings{});
}

TEST(Settings, WrittenForm) {
  Settings s;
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
  s.orlithImportedAt = 1700000000.25;
  s.prefs.launchAtLogin = true;
  s.prefs.ringExcluded = {"com.example.one", "org.example.two"};
  s.prefs.aiProvider = intel::Provider::ClaudeApi;
  s.clipModelSource = "https://mirror.test/clip/resolve/main";
  auto text = settings::encode(s);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("  \"library\": \"/home/me/Pictures/My \\\"Lib\\\"\",\n"),
            std::string::npos);
  EXPECT_NE(text->find("  \"orlithImportedAt\": 1700000000.25,\n"), std::string::npos);
  EXPECT_NE(text->find("    \"ringExcluded\": [\n      \"com.example.one\",\n      "
                       "\"org.example.two\"\n    ],\n"),
            std::string::npos);
  EXPECT_NE(text->find("    \"aiProvider\": \"claude-api\",\n"), std::string::npos);
  EXPECT_NE(text->find("  },\n  \"clipModelSource\": \"https://mirror.test/clip/resolve/main\"\n}"),
            std::string::npos);
  EXPECT_EQ(settings::parse(*text), s);

  s.orlithImportedAt = std::nan("");
  EXPECT_NE(settings::encode(s)->find("\"orlithImportedAt\": null"), std::string::npos);
}

TEST(Settings, PathThatIsNotUtf8IsNotWritten) {
  TempHome home;
  write_file(settings::path(), "{}");
  Settings s;
  s.library = "/a/\xff";
  auto text = settings::encode(s);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "path contains invalid UTF-8 characters");
  s.save();
  EXPECT_EQ(read_file(settings::path()), "{}");
}

TEST(Settings, WritersKeepEachOthersParts) {
  TempHome home;
  write_file(settings::path(), R"({"unknown": 1, "prefs": {"shelfPinned": true, "old": 2},
                                   "clipModelSource": "https://mirror.test/m"})");
  util::set_clock_for_testing([] { return 1234.5; });
  settings::mark_orlith_imported();
  util::set_clock_for_testing(nullptr);
  settings::remember_library("/libs/one");

  Settings expected;
  expected.library = "/libs/one";
  expected.orlithImportedAt = 1234.5;
  expected.prefs.shelfPinned = true;
  expected.clipModelSource = "https://mirror.test/m";
  EXPECT_EQ(Settings::load(), expected);
  const std::string text = read_file(settings::path());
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
  ASSERT_FALSE(before.empty());

  Settings big;
  big.prefs.ringExcluded.assign(500, std::string(100, 'x'));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    big.save();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(read_file(settings::path()), before);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings::path().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
