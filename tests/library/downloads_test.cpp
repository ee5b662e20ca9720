/*
 * Checks how the downloads folder is found, how its recent entries are listed, and how a free file
 * name is chosen in it. The tests work on real files in a temporary folder and set modification
 * times by hand, so the expected order does not depend on how fast the files were written.
 * Choosing a name is tested twice: as a plain question about the names in use, and as a claim made
 * by several threads at once, where each claim must be committed to count.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <latch>
#include <set>
#include <thread>

#include "ingest_test_support.h"
#include "library/downloads.h"
#include "library/util/folders.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::TempFolder;
using ingest_test::write_file;

// With follow set to false the link itself is stamped and not its target. A failed ASSERT here
// returns from this helper only; the calling test carries on.
void set_mtime(const fs::path& path, time_t seconds, bool follow = true) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> names(const std::vector<downloads::Download>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.name);
  return out;
}

TEST(Downloads, RecentListsFinishedVisibleEntriesNewestFirst) {
  TempFolder tmp;
  fs::path dl = tmp / "dl";
  const char* files[] = {"old.pdf",      "new.zip",       ".hidden",    "movie.mp4.PART",
                         "x.CrDownload", "a.tar.partial", "b.download", "c.opdownload",
                         "data.part1",   "mid.png"};
  // Times rise in array order, so the last name is the newest: mid.png gets 1700000009 and new.zip
  // 1700000001. old.pdf is written first and then moved further back. Unfinished downloads are
  // recognised whatever the case of their ending, but data.part1 stays because its ending is not
  // exactly .part.
  time_t t = 1700000000;
  for (const char* name : files) {
    write_file(dl / name, "x");
    set_mtime(dl / name, t++);
  }
  set_mtime(dl / "old.pdf", 1600000000);
  auto list = downloads::recent(dl, 10);
  EXPECT_EQ(names(list), (std::vector<std::string>{"mid.png", "data.part1", "new.zip", "old.pdf"}));
  EXPECT_EQ(list[0].path, dl / "mid.png");
  EXPECT_EQ(std::chrono::system_clock::to_time_t(list[3].modified), 1600000000);

  // The limit must apply after sorting, or this would return whichever two entries the folder
  // lists first.
  EXPECT_EQ(names(downloads::recent(dl, 2)), (std::vector<std::string>{"mid.png", "data.part1"}));
  EXPECT_TRUE(downloads::recent(dl, 0).empty());
  EXPECT_TRUE(downloads::recent(tmp / "missing", 10).empty());
  EXPECT_TRUE(downloads::recent(dl / "old.pdf", 10).empty());  // not a folder
}

TEST(Downloads, EqualTimesKeepListingOrderAndLinksAreNotFolders) {
  TempFolder tmp;
  fs::path dl = tmp / "dl";
  for (const char* name : {"one", "two", "three", "four"}) {
    write_file(dl / name, "x");
    set_mtime(dl / name, 1700000000);
  }
  fs::create_directory(tmp / "target");
  fs::create_directory_symlink(tmp / "target", dl / "link");
  // Stamps the link, since following it would date the target and leave the link with its creation
  // time.
  set_mtime(dl / "link", 1650000000, false);
  fs::create_directory(dl / "folder");
  set_mtime(dl / "folder", 1640000000);

  // The file system decides the listing order, so the expectation is read from the folder itself.
  // The link and the folder are taken out and appended, because their older times put them last
  // wherever they are listed.
  std::vector<std::string> listing;
  for (const auto& e : fs::directory_iterator(dl)) {
    std::string n = e.path().filename();
    if (n != "link" && n != "folder") listing.push_back(n);
  }
  listing.push_back("link");
  listing.push_back("folder");
  auto list = downloads::recent(dl, 50);
  EXPECT_EQ(names(list), listing);
  // A link to a folder is reported as no folder and carries its own time, not the target's.
  EXPECT_FALSE(list[4].is_dir);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(list[4].modified), 1650000000);
  EXPECT_TRUE(list[5].is_dir);
}

TEST(Downloads, FreeName) {
  TempFolder tmp;
  fs::path dl = tmp / "dl";
  for (const char* name : {"pic.png", "pic 2.png", "a.tar.gz", "README", ".env", "name."})
    write_file(dl / name, "x");
  // The number goes before the last dot, so a.tar.gz becomes "a.tar 2.gz", while the leading dot
  // of .env does not start an extension. "pic 2.png" is taken too, so counting goes on to 3.
  struct Case {
    const char* wanted;
    const char* got;
  } cases[] = {
      {"pic.png", "pic 3.png"}, {"a.tar.gz", "a.tar 2.gz"}, {"README", "README 2"},
      {".env", ".env 2"},       {"name.", "name 2."},       {"fresh.txt", "fresh.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(downloads::free_name(dl, c.wanted), dl / c.got) << c.wanted;
  // Names that would lead out of the folder are cleaned first.
  for (const char* hostile : {"../escape", "/etc/passwd", "..", ""})
    EXPECT_EQ(downloads::free_name(dl, hostile).parent_path(), dl) << hostile;
  // A name that would show reordered loses its bidirectional controls.
  EXPECT_EQ(downloads::free_name(dl, "photo\u202Egpj.exe"), dl / "photogpj.exe");
  // Cleaning gives pic.png, which is taken, so the search for a free name must run on the cleaned
  // name.
  EXPECT_EQ(downloads::free_name(dl, "\u2066pic\u2069.png"), dl / "pic 3.png");
}

TEST(Downloads, ConcurrentClaimsOfOneNameAllSucceedUnderDifferentNames) {
  TempFolder tmp;
  fs::create_directories(tmp / "dl");
  constexpr int kThreads = 8;
  // Holds each thread until all eight have arrived, so that the claims really compete.
  std::latch start(kThreads);
  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread writes only its own slot, and the slots are read after the joins, so no lock
      // is needed. A failed claim or commit leaves the slot empty.
      auto file = downloads::claim_free_name(tmp / "dl", "Dropped Image.png");
      if (file.ok() && file->commit().ok()) got[t] = file->name();
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), size_t{kThreads});
  EXPECT_TRUE(distinct.count("Dropped Image.png"));
  // Eight claims use the plain name and the numbers 2 to 8, so 8 is the highest one needed.
  EXPECT_TRUE(distinct.count("Dropped Image 8.png"));
}

TEST(Downloads, FolderComesFromUserDirsElseDownloads) {
  TempFolder tmp;
  fs::path home = tmp / "home";
  // With no user-dirs.dirs file the default applies. The test relies on the home folder being
  // tmp/home while TempFolder lives.
  EXPECT_EQ(downloads::folder(), home / "Downloads");

  fs::path dirs = home / ".config" / "user-dirs.dirs";
  // The commented line and the desktop entry must be passed over, $HOME expanded, and the escaped
  // quote kept as part of the name instead of ending it. The file is rewritten further down, so
  // folder() has to read it afresh on each call.
  write_file(dirs,
             "# XDG_DOWNLOAD_DIR=\"$HOME/commented\"\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\\\"chargements\"\n");
  EXPECT_EQ(downloads::folder(), home / "T\xc3\xa9l\xc3\xa9\"chargements");

  write_file(dirs, "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n");
  EXPECT_EQ(downloads::folder(), fs::path("/srv/incoming"));

  // A relative path is refused and the default takes its place.
  write_file(dirs, "XDG_DOWNLOAD_DIR=relative/not/allowed\n");
  EXPECT_EQ(downloads::folder(), home / "Downloads");
}

}  // namespace
