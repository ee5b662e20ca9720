/*
 * Covers how files in a library get their names: cleaning a proposed name, finding a free one in a
 * folder, and claiming it by creating the file. A claim is filled with write_all and kept by
 * commit; if it goes out of scope uncommitted, its file is removed. The remaining tests cover the
 * month folder, which follows local time, and the ids and defaults of new items. The time zone
 * belongs to the whole process, so the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <latch>
#include <set>
#include <thread>

#include "ingest_test_support.h"
#include "library/ingest.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::TempFolder;

TEST(IngestNames, SanitizeFileName) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a/b:c\\d", "a-b-c-d"},
      {"..report", "report"},
      {"   ", "Untitled"},
      {"...", "Untitled"},
      {"", "Untitled"},
      {"a\tb", "a b"},
      {std::string("a\0b", 3), "a b"},
      {"x\u0085y", "x y"},      // a C1 control character
      {". hidden", " hidden"},  // the dot goes after trimming, so the space stays
      {"../../etc/passwd", "-..-etc-passwd"},
      {"  Photo 1.JPG\n", "Photo 1.JPG"},
      // Bidirectional controls go, so that no name shows reordered ("photo" + U+202E +
      // "gpj.exe" would read as "photoexe.jpg").
      {"photo\u202Egpj.exe", "photogpj.exe"},
      {"\u202A\u202B\u202C\u202D\u202Ea\u2066\u2067\u2068\u2069b\u200E\u200F\u061Cc", "abc"},
      {"\u202E", "Untitled"},
      {"\u2067.hidden", "hidden"},
      {"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627",
       "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
  };
  for (const auto& c : cases) EXPECT_EQ(ingest::sanitize_file_name(c.in), c.out) << c.in;
}

TEST(IngestNames, UniqueNameNumbersBeforeTheLastExtension) {
  TempFolder tmp;
  for (auto name : {"photo.jpg", "photo 2.jpg", "notes", "archive.tar.gz", ".profile"})
    ingest_test::write_file(tmp / name, "x");
  // Numbers start at 2 and go on past taken ones, so with "photo 2.jpg" present the answer is 3.
  EXPECT_EQ(ingest::unique_name(tmp.path(), "photo.jpg"), "photo 3.jpg");
  EXPECT_EQ(ingest::unique_name(tmp.path(), "notes"), "notes 2");
  EXPECT_EQ(ingest::unique_name(tmp.path(), "archive.tar.gz"), "archive.tar 2.gz");
  EXPECT_EQ(ingest::unique_name(tmp.path(), "free.png"), "free.png");
  // Cleaned first: the leading dot goes, and "profile" is free.
  EXPECT_EQ(ingest::unique_name(tmp.path(), ".profile"), "profile");
  // A dangling link is not a free name.
  fs::create_symlink(tmp / "nowhere", tmp / "link.txt");
  // A check that followed the link would find no target and call the name free.
  EXPECT_EQ(ingest::unique_name(tmp.path(), "link.txt"), "link 2.txt");
}

TEST(IngestNames, VeryLongNamesAreShortenedToFitAndKeepTheirExtension) {
  TempFolder tmp;
  std::string long_stem;
  for (int i = 0; i < 200; ++i) long_stem += "é";  // 400 bytes
  auto first = ingest::claim_unique_name(tmp.path(), long_stem + ".jpg");
  ASSERT_TRUE(first.ok()) << first.error().full();
  ASSERT_TRUE(first->commit().ok());
  EXPECT_LE(first->name().size(), 255u);
  // The extension takes 4 of 255 bytes and leaves 251. As é has two bytes, at most 125 fit, 250
  // bytes; using the last byte would split a character.
  EXPECT_TRUE(first->name().ends_with("é.jpg"));  // cut at a character boundary

  auto second = ingest::claim_unique_name(tmp.path(), long_stem + ".jpg");
  ASSERT_TRUE(second.ok()) << second.error().full();
  EXPECT_LE(second->name().size(), 255u);
  // The number has to fit as well: " 2.jpg" takes 6 bytes, so the stem is cut further instead of
  // the number being lost.
  EXPECT_TRUE(second->name().ends_with(" 2.jpg"));
  EXPECT_NE(first->name(), second->name());

  // A name that is one huge "extension" is cut as a whole.
  auto odd = ingest::claim_unique_name(tmp.path(), "x." + std::string(300, 'e'));
  ASSERT_TRUE(odd.ok()) << odd.error().full();
  EXPECT_EQ(odd->name().size(), 255u);
}

TEST(IngestNames, ClaimedFileIsRemovedUnlessCommitted) {
  TempFolder tmp;
  fs::path dropped;
  {
    auto file = ingest::claim_unique_name(tmp.path(), "a.txt");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write_all(ingest::as_bytes("partial")).ok());
    dropped = file->path();
    // The file is on disk while the claim is open, which is what holds the name against others.
    EXPECT_TRUE(fs::exists(dropped));
  }
  EXPECT_FALSE(fs::exists(dropped));

  // The dropped claim freed its name, so this one gets plain "a.txt" and not "a 2.txt".
  auto kept = ingest::claim_unique_name(tmp.path(), "a.txt");
  ASSERT_TRUE(kept.ok());
  ASSERT_TRUE(kept->write_all(ingest::as_bytes("whole")).ok());
  ASSERT_TRUE(kept->commit().ok());
  EXPECT_EQ(ingest_test::read_file(tmp / "a.txt"), "whole");
}

TEST(IngestNames, ClaimInAMissingFolderFails) {
  TempFolder tmp;
  auto file = ingest::claim_unique_name(tmp / "missing", "a.txt");
  ASSERT_FALSE(file.ok());
  // The folder is not made on demand; the error names the creating step that failed.
  EXPECT_NE(file.error().full().find("create "), std::string::npos);
}

// Many writers asking for the same name at once each get a name of their own.
TEST(IngestNames, ConcurrentClaimsNeverShareAName) {
  TempFolder tmp;
  constexpr int kThreads = 8, kPerThread = 40;
  // Holds each thread until all eight have arrived, so that their claims overlap.
  std::latch start(kThreads);
  // Sized before the threads start, and each thread appends just to its own list, so no lock is
  // needed.
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        auto file = ingest::claim_unique_name(tmp.path(), "same.png");
        // A failed claim is not reported here but leaves the list short of 40, which the size
        // check after the join catches.
        if (!file.ok()) continue;
        std::string mark = std::to_string(t) + ":" + std::to_string(i);
        if (file->write_all(ingest::as_bytes(mark)).ok() && file->commit().ok())
          names[t].push_back(file->name() + "=" + mark);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> files;
  for (const auto& list : names) {
    ASSERT_EQ(list.size(), size_t{kPerThread});
    for (const auto& entry : list) {
      auto eq = entry.find('=');
      std::string name = entry.substr(0, eq);
      EXPECT_TRUE(files.insert(name).second) << name << " handed out twice";
      // Each file must still hold its own writer's mark, such as "3:17", which shows that no other
      // thread wrote over it.
      EXPECT_EQ(ingest_test::read_file(tmp / name), entry.substr(eq + 1));
    }
  }
}

TEST(IngestNames, MonthFolderFollowsTheLocalCalendar) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only tells
  // whether TZ was set.
  std::string saved = old ? old : "";
  ::setenv("TZ", "XST-9", 1);  // nine hours ahead of UTC
  ::tzset();
  // 2024-05-31 15:30 UTC is 2024-06-01 00:30 local time.
  EXPECT_EQ(ingest::month_rel(1717169400.0), "2024-06");
  // An hour earlier it is 23:30 on 31 May local time, still the old month.
  EXPECT_EQ(ingest::month_rel(1717169400.0 - 3600), "2024-05");
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(IngestNames, NewIdsAreVersion4) {
  std::string a = ingest::new_id(), b = ingest::new_id();
  EXPECT_NE(a, b);
  // Guards the indexing below. In the 8-4-4-4-12 layout, index 14 is the version digit and index
  // 19 carries the variant, whose top bits 10 allow just 8, 9, a or b.
  ASSERT_EQ(a.size(), 36u);
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
  EXPECT_EQ(item.kind, records::ItemKind::Text);
  EXPECT_EQ(item.createdAt, item.addedAt);
  EXPECT_GT(item.addedAt, 0);
  EXPECT_FALSE(item.title || item.filePath || item.enriched);
}

}  // namespace
