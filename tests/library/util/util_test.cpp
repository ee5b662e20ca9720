/*
 * Exercises small shared helpers: chained errors, the SQLite wrapper, random ids, text mapping and
 * the lookup of per-user folders. The database lives in memory, so nothing is left behind. The
 * folder tests change state of the whole process, a root override and HOME, and put it back as
 * their last step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "library/util/error.h"
#include "library/util/folders.h"
#include "library/util/sqlite.h"
#include "library/util/unicode.h"
#include "library/util/uuid.h"

namespace {

using util::Error;
using util::Result;
using util::Status;

Result<int> parse_positive(int v) {
  if (v <= 0) return Error("not positive");
  return v;
}

Result<int> doubled(int v) {
  // On failure this returns the error from doubled() itself; otherwise it declares x. So -1 comes
  // back as "not positive", and 4 goes on to give 8.
  VL_ASSIGN_OR_RETURN(int x, parse_positive(v));
  return x * 2;
}

TEST(Error, ChainPrintsCausesOutermostFirst) {
  // Each context() wraps what is already there, so the text added last is message() and comes
  // first in full().
  Error e = Error("disk full").context("write a.tmp").context("save settings");
  EXPECT_EQ(e.message(), "save settings");
  EXPECT_EQ(e.full(), "save settings: write a.tmp: disk full");
  Result<int> r = doubled(-1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(std::move(r).context("double").error().full(), "double: not positive");
  EXPECT_EQ(*doubled(4), 8);
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  auto conn = util::sql::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (a INTEGER, b TEXT, c DOUBLE)").ok());
  {
    auto tx = util::sql::Transaction::begin(*conn);
    ASSERT_TRUE(tx.ok());
    auto st = conn->prepare("INSERT INTO t (a, b, c) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(st.ok());
    // Bound parameters count from 1, while the columns read below count from 0.
    ASSERT_TRUE(st->bind(1, int64_t{7}).ok());
    ASSERT_TRUE(st->bind(2, std::optional<std::string>{}).ok());
    ASSERT_TRUE(st->bind(3, 1.5).ok());
    ASSERT_TRUE(st->run().ok());
  }  // dropped: rolled back
  auto count = conn->prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.ok());
  // count(*) yields a row even for an empty table, so step() must report one and the zero is read
  // from its column.
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->column_int(0), 0);

  auto tx = util::sql::Transaction::begin(*conn);
  // Column c is left out and so holds NULL, which must read back as an empty optional, not as 0.
  ASSERT_TRUE(conn->execute("INSERT INTO t (a, b) VALUES (1, 'x')").ok());
  ASSERT_TRUE(tx->commit().ok());
  auto read = conn->prepare("SELECT a, b, c FROM t");
  ASSERT_TRUE(*read->step());
  EXPECT_EQ(read->column_int(0), 1);
  EXPECT_EQ(read->column_opt_text(1), "x");
  EXPECT_FALSE(read->column_opt_double(2).has_value());

  // SQLite parses while preparing, so the misspelt keyword fails here, before any step.
  auto bad = conn->prepare("SELEC nothing");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find("syntax error"), std::string::npos);
}

TEST(Uuid, VersionFourLowerCaseAndUnique) {
  // The fixed 4 is the version digit; [89ab] is a digit whose top two bits are 10, the variant.
  std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = util::uuid_v4();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Unicode, CaseMappingAndRepair) {
  using namespace util::unicode;
  EXPECT_EQ(to_lower("ÄRGER Straße"), "ärger straße");
  // The sharp s becomes two letters, so upper-casing can change a text's length.
  EXPECT_EQ(to_upper("straße.jpeg"), "STRASSE.JPEG");
  EXPECT_EQ(ascii_lower("ÄB"), "Äb");
  EXPECT_FALSE(has_non_white_space(" \t\u00a0\u3000"));
  EXPECT_TRUE(has_non_white_space(" x "));
  EXPECT_EQ(trim("\u00a0 hi \n"), "hi");
  // The literal is split because a hex escape takes every hex digit after it: "\xffb" would be
  // read as one escape.
  EXPECT_EQ(sanitize_utf8(std::string("a\xff") + "b"), "a\uFFFDb");
}

TEST(Folders, RedirectedForTests) {
  util::folders::set_root_for_testing("/tmp/velloran-home");
  EXPECT_EQ(util::folders::config_dir(), "/tmp/velloran-home/.config/velloran");
  EXPECT_EQ(util::folders::cache_dir(), "/tmp/velloran-home/.cache/velloran");
  EXPECT_EQ(util::folders::default_library(), "/tmp/velloran-home/Pictures/Velloran Library");
  EXPECT_EQ(util::folders::default_orlith_library(),
            std::filesystem::path("/tmp/velloran-home/Pictures/Orlith Library"));
  util::folders::clear_root_for_testing();
}

// Without a usable HOME the home folder comes from the password database: never the working
// folder (a relative HOME) and never the shared temporary folder.
TEST(Folders, HomeWithoutHomeVariableComesFromPasswordDatabase) {
  const char* saved = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv. The pointer itself then only
  // tells whether HOME was set, so an unset HOME ends unset, not empty.
  const std::string keep = saved ? saved : "";
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    if (value)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
    auto home = util::folders::home();
    ASSERT_TRUE(home.has_value()) << (value ? value : "(unset)");
    EXPECT_TRUE(home->is_absolute());
    EXPECT_NE(*home, std::filesystem::temp_directory_path());
    EXPECT_TRUE(util::folders::config_dir().is_absolute());
  }
  if (saved)
    setenv("HOME", keep.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
