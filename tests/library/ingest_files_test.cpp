/*
 * Exercises the import of local files into a library: choosing an item kind, hashing, walking
 * given folders, copying into a month folder, and cleaning up after failures and stops. A staged
 * file has two names, a temporary and a final one, until the caller either settles it, which drops
 * the temporary name, or discards it, which removes both. Tests swap in their own copy function to
 * fail or stop at a chosen point, then list the items folder to see what is left. Each test works
 * in its own temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "ingest_test_support.h"
#include "library/ingest.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "support/numbered_name.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::read_file;
using ingest_test::TempFolder;
using ingest_test::write_file;

// ASSERT macros cannot be used in a function that returns a value, so a failed import marks the
// test as failed and yields an empty item. A duplicate is returned as an empty item as well,
// without a failure of its own; the caller's checks on the fields must catch it.
records::NewItem added(const util::Result<ingest::IngestOutcome>& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().full());
  if (!r.ok() || !std::holds_alternative<records::NewItem>(*r)) return {};
  return std::get<records::NewItem>(*r);
}

TEST(IngestFiles, KindForPath) {
  struct Case {
    const char* path;
    records::ItemKind kind;
  } cases[] = {
      {"/x/photo.JPEG", records::ItemKind::Image}, {"clip.WebM", records::ItemKind::Video},
      {"/x/README", records::ItemKind::File},      {"a.zip", records::ItemKind::File},
      {".png", records::ItemKind::File},           {"/x/shot.png/", records::ItemKind::Image},
      {"/x/..", records::ItemKind::File},          {"icon.svg", records::ItemKind::Image},
  };
  for (const auto& c : cases) EXPECT_EQ(ingest::kind_for_path(c.path), c.kind) << c.path;
}

TEST(IngestFiles, HashesOfFilesAndBytes) {
  TempFolder tmp;
  write_file(tmp / "abc", "abc");
  auto digest = ingest::sha256_file(tmp / "abc");
  ASSERT_TRUE(digest.ok());
  // The published SHA-256 digest of "abc", so the hash is checked against the standard and not
  // only against itself.
  EXPECT_EQ(digest->hash, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest->size, 3u);
  EXPECT_EQ(ingest::sha256_bytes(ingest::as_bytes("abc")), digest->hash);

  // Larger than one read chunk.
  std::string big(200000, 'q');
  write_file(tmp / "big", big);
  auto big_digest = ingest::sha256_file(tmp / "big");
  ASSERT_TRUE(big_digest.ok());
  EXPECT_EQ(big_digest->hash, ingest::sha256_bytes(ingest::as_bytes(big)));
  EXPECT_EQ(big_digest->size, big.size());

  auto missing = ingest::sha256_file(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "open " + (tmp / "missing").string());

  // A pipe is refused at once instead of blocking the import.
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(ingest::sha256_file(tmp / "pipe").ok());
}

// Hidden files and packages are skipped both inside a walked folder and when given directly.
// "Loose.APP" shows that the package extension is matched in either case, and the missing path is
// passed over silently.
TEST(IngestFiles, CollectFilesSortsAndSkipsHiddenEntriesAndPackages) {
  TempFolder tmp;
  fs::path drop = tmp / "drop";
  write_file(drop / "b.png", "b");
  write_file(drop / "a.png", "a");
  write_file(drop / ".DS_Store", "x");
  write_file(drop / ".hidden" / "c.png", "c");
  write_file(drop / "Tool.app" / "Contents" / "x", "x");
  write_file(drop / "sub" / "d.txt", "d");
  write_file(tmp / ".top-hidden", "t");
  write_file(tmp / "Loose.APP" / "y", "y");
  write_file(tmp / "single.jpg", "s");

  auto files = ingest::collect_files(
      {drop, tmp / "missing", tmp / ".top-hidden", tmp / "Loose.APP", tmp / "single.jpg"});
  // Within a folder the entries are sorted by name, though b.png was written first; across the
  // given paths the caller's order is kept.
  std::vector<fs::path> want = {drop / "a.png", drop / "b.png", drop / "sub" / "d.txt",
                                tmp / "single.jpg"};
  EXPECT_EQ(files, want);

  // A folder whose own name begins with a dot is walked when given at the top.
  write_file(tmp / ".stash" / "e.png", "e");
  EXPECT_EQ(ingest::collect_files({tmp / ".stash"}),
            std::vector<fs::path>{tmp / ".stash" / "e.png"});
}

TEST(IngestFiles, CollectFilesStopsAtTheCapAndAtTheDepthLimit) {
  TempFolder tmp;
  fs::path many = tmp / "many";
  fs::create_directories(many);
  const size_t cap = ingest::kMaxWalkFiles;
  // A thousand files more than the cap, with a hidden file beside each hundredth one. Hidden files
  // must not use up the cap.
  for (size_t i = 0; i < cap + 1000; ++i) {
    std::ofstream(many / test_support::numbered_name("f", 100000 + i)) << "";
    if (i % 100 == 0) std::ofstream(many / (".h" + std::to_string(i))) << "";
  }
  auto files = ingest::collect_files({many, tmp / "many" / "f100000"});
  // The cap's worth from the walk; a file given at the top is added whatever the count.
  ASSERT_EQ(files.size(), cap + 1);
  // A directory lists its entries in no fixed order, so finding the file numbered cap - 1 in the
  // last place means the names were sorted before the cap was applied.
  EXPECT_EQ(files[cap - 1], many / ("f" + std::to_string(100000 + cap - 1)));

  fs::path deep = tmp / "deep";
  // Writes file0 in the top folder and file13 thirteen levels below it. That makes 14 files, of
  // which the last lies beyond the depth limit. The variable moves down with each level, so the
  // walk below names the top folder afresh.
  for (int level = 0; level <= 13; ++level) {
    write_file(deep / ("file" + std::to_string(level)), "x");
    deep /= "d";
  }
  auto deep_files = ingest::collect_files({tmp / "deep"});
  // The top folder and 12 levels below it are read; the 13th is not.
  EXPECT_EQ(deep_files.size(), 13u);
}

// The files a walk leaves out at its bound are counted, by given folder, up to a bound of their
// own; hidden entries, packages and links to folders are left out of that count as of the walk.
TEST(IngestFiles, TheFilesLeftOutAtTheBoundAreCountedByGivenFolder) {
  TempFolder tmp;
  const fs::path top = tmp / "top";
  const fs::path other = tmp / "other";
  for (const char* name : {"a/1.png", "a/2.png", "b/1.png", "b/2.png", "b/3.png", "c/1.png",
                           ".hidden/1.png", "Tool.app/1.png"})
    write_file(top / name, "x");
  for (const char* name : {"1.png", "deep/2.png"}) write_file(other / name, "x");
  // The name "0-link" sorts ahead of the folders, so the link is met before any bound is reached.
  // It must neither be followed nor take a place in the count.
  fs::create_directory_symlink(other, top / "0-link");
  write_file(tmp / "single.png", "x");
  using LeftOut = std::vector<std::tuple<fs::path, uint64_t, bool>>;
  // The folder top offers six files: two in a, three in b, one in c. With a bound of 3 the walk
  // takes a/1, a/2 and b/1 and leaves three. With a bound of 5 it leaves one of top and both files
  // of the other folder. When counting is itself bounded to 2, top reports 2 with more to come,
  // and the other folder reports 0 with more to come.
  struct Case {
    const char* what;
    std::vector<fs::path> given;
    ingest::WalkBounds bounds;
    size_t taken;
    LeftOut left_out;
  } cases[] = {
      {"all taken at the bound", {top}, {.files = 6}, 6, {}},
      {"one folder over it", {top}, {.files = 3}, 3, {{top, 3, false}}},
      {"the next folder wholly",
       {top, other},
       {.files = 5},
       5,
       {{top, 1, false}, {other, 2, false}}},
      {"a given file taken whatever the count",
       {top, tmp / "single.png"},
       {.files = 3},
       4,
       {{top, 3, false}}},
      {"the count stopped at its own bound",
       {top, other},
       {.files = 3, .counted = 2},
       3,
       {{top, 2, true}, {other, 0, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ingest::CollectedFiles collected = ingest::gather_files(c.given, c.bounds);
    EXPECT_EQ(collected.files.size(), c.taken);
    LeftOut left_out;
    for (const auto& folder : collected.left_out)
      left_out.emplace_back(folder.folder, folder.files, folder.more);
    EXPECT_EQ(left_out, c.left_out);
    // All cases give top, so its one link is reported in each of them, whatever the bounds.
    EXPECT_EQ(collected.linked_folders, 1u);
  }
  // The walk takes the files in the order of their names.
  EXPECT_EQ(ingest::gather_files({top}, {.files = 3}).files,
            (std::vector<fs::path>{top / "a/1.png", top / "a/2.png", top / "b/1.png"}));
}

TEST(IngestFiles, CollectFilesWalksEachFolderOnceDespiteLinkLoops) {
  TempFolder tmp;
  fs::path top = tmp / "loop";
  write_file(top / "a.txt", "a");
  // Ten links lead back to the folder that holds them. Following them would list a.txt again under
  // ever longer paths.
  for (int i = 0; i < 10; ++i)
    fs::create_directory_symlink(top, top / ("back" + std::to_string(i)));
  auto files = ingest::collect_files({top});
  EXPECT_EQ(files, std::vector<fs::path>{top / "a.txt"});
}

TEST(IngestFiles, LinksToFoldersInsideAWalkedFolderAreCountedNotFollowed) {
  TempFolder tmp;
  fs::path album = tmp / "album";
  fs::path elsewhere = tmp / "elsewhere";
  write_file(album / "a.png", "a");
  write_file(album / "sub" / "b.png", "b");
  write_file(elsewhere / "x.png", "x");
  write_file(elsewhere / "deep" / "y.png", "y");
  fs::create_directory_symlink(elsewhere, album / "more");
  fs::create_directory_symlink(elsewhere / "deep", album / "sub" / "deeper");
  // This link points to a folder of the same album. Following it would list b.png a second time,
  // so it is counted like the links that lead elsewhere.
  fs::create_directory_symlink(album / "sub", album / "sub-again");

  // The whole album holds three links: more, sub-again and sub/deeper. Files reached through a
  // given link keep the path through that link, and files and folders are sorted together, so
  // deep/y.png comes before x.png.
  struct Case {
    std::vector<fs::path> given;
    std::vector<fs::path> files;
    uint64_t linked_folders;
  } cases[] = {
      {{album}, {album / "a.png", album / "sub" / "b.png"}, 3},
      {{album / "sub"}, {album / "sub" / "b.png"}, 1},
      // A link given itself is the user's choice: walked, its own links left out.
      {{album / "more"}, {album / "more" / "deep" / "y.png", album / "more" / "x.png"}, 0},
      {{album / "sub-again"}, {album / "sub-again" / "b.png"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.front().string());
    auto collected = ingest::gather_files(c.given);
    EXPECT_EQ(collected.files, c.files);
    EXPECT_EQ(collected.linked_folders, c.linked_folders);
    EXPECT_EQ(collected.unreadable, 0u);
  }
}

TEST(IngestFiles, ImportCopiesIntoTheMonthFolderAndRecognisesDuplicates) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  // Read before the clock is replaced, because the source file below gets its time from the real
  // file system.
  double real_now = util::now_seconds();
  util::set_clock_for_testing([] { return 1717169400.0; });
  write_file(tmp / "in" / "Holiday.notes.txt", "some words");
  std::set<std::string> known;
  auto is_known = [&](const std::string& h) { return known.count(h) > 0; };

  auto first = ingest::ingest_file(root, tmp / "in" / "Holiday.notes.txt", is_known);
  records::NewItem item = added(first);
  // Asked of month_rel with the same fixed time instead of being written out, so the test does not
  // depend on how the folder is named.
  std::string month = ingest::month_rel(1717169400.0);
  EXPECT_EQ(item.kind, records::ItemKind::File);
  // Only the last extension is dropped from the title.
  EXPECT_EQ(item.title, "Holiday.notes");
  EXPECT_EQ(item.filePath, month + "/Holiday.notes.txt");
  EXPECT_EQ(item.fileHash, ingest::sha256_bytes(ingest::as_bytes("some words")));
  EXPECT_EQ(item.fileSize, 10u);
  EXPECT_EQ(item.addedAt, 1717169400.0);
  EXPECT_NEAR(item.createdAt, real_now, 600);  // the file's own time, not the clock's
  EXPECT_FALSE(item.width.has_value());
  EXPECT_EQ(read_file(root / "items" / *item.filePath), "some words");

  // A second copy of other bytes under the same name gets a number.
  write_file(tmp / "other" / "Holiday.notes.txt", "other words");
  records::NewItem second =
      added(ingest::ingest_file(root, tmp / "other" / "Holiday.notes.txt", is_known));
  // The number goes before the extension, so the file keeps its type.
  EXPECT_EQ(second.filePath, month + "/Holiday.notes 2.txt");

  // The lookup captures this set by reference, so adding the hash now is enough to make the third
  // import a duplicate.
  known.insert(*item.fileHash);
  auto again = ingest::ingest_file(root, tmp / "in" / "Holiday.notes.txt", is_known);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(std::holds_alternative<ingest::Duplicate>(*again));
  // Still the two files from before: recognising a duplicate must not leave a copy behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "items" / month), fs::directory_iterator()),
            2);
  // An empty function takes the fixed time away again, so that later tests in this process do not
  // run on it.
  util::set_clock_for_testing({});
}

TEST(IngestFiles, ImportedPicturesGetTheirSizeUnlessTheHeaderIsBroken) {
  TempFolder tmp;
  // A 7 by 5 bitmap converted to PNG supplies real picture bytes for the files below.
  auto png = ingest::prepare_image_bytes(ingest_test::bytes_of(ingest_test::bmp(7, 5)));
  ASSERT_TRUE(png.ok()) << png.error().full();
  write_file(tmp / "good.png", std::string(png->bytes.begin(), png->bytes.end()));
  // A correct PNG signature followed by junk: enough to look like a PNG, but without a header that
  // gives a size.
  write_file(tmp / "broken.png", "\x89PNG\r\n\x1a\n but then nothing a decoder could use");
  write_file(tmp / "mislabelled.jpg", std::string(png->bytes.begin(), png->bytes.end()));

  records::NewItem good = added(ingest::ingest_file(tmp / "lib", tmp / "good.png", {}));
  EXPECT_EQ(good.kind, records::ItemKind::Image);
  EXPECT_EQ(good.width, 7.0f);
  EXPECT_EQ(good.height, 5.0f);

  records::NewItem broken = added(ingest::ingest_file(tmp / "lib", tmp / "broken.png", {}));
  // The kind comes from the extension, so a picture that cannot be decoded is still imported as an
  // image and merely lacks its size.
  EXPECT_EQ(broken.kind, records::ItemKind::Image);
  EXPECT_FALSE(broken.width || broken.height);

  // The size is read with the decoder the extension names.
  records::NewItem mislabelled =
      added(ingest::ingest_file(tmp / "lib", tmp / "mislabelled.jpg", {}));
  EXPECT_FALSE(mislabelled.width.has_value());
}

TEST(IngestFiles, FailedImportsLeaveNothingBehind) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  auto missing = ingest::ingest_file(root, tmp / "nope.jpg", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "open " + (tmp / "nope.jpg").string());

  // The items folder cannot be made: a file stands where it should be.
  write_file(tmp / "blocked" / "items", "not a folder");
  write_file(tmp / "a.txt", "a");
  EXPECT_FALSE(ingest::ingest_file(tmp / "blocked", tmp / "a.txt", {}).ok());
  // The file in the way must be left as it was, not replaced by a folder.
  EXPECT_EQ(read_file(tmp / "blocked" / "items"), "not a folder");
}

TEST(IngestFiles, HostileNamesStayInsideTheMonthFolder) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  std::string control_name = std::string("bad\x01\x1b[31mname") + ".txt";
  // Each control byte becomes a space, so the two in a row leave two spaces, and the printable
  // rest of the sequence stays. A name of dots alone becomes "Untitled", and colon and backslash
  // turn into dashes. Each byte that is not UTF-8 becomes the three-byte replacement character.
  // The 254-byte name must pass without being shortened.
  struct Case {
    fs::path source;
    std::string written;
  } cases[] = {
      {tmp / "in" / control_name, "bad  [31mname.txt"},
      {tmp / "in" / "...", "Untitled"},
      {tmp / "in" / "x:y\\z.txt", "x-y-z.txt"},
      {tmp / "in" / "\xff\xfe.txt", "\xef\xbf\xbd\xef\xbf\xbd.txt"},
      {tmp / "in" / std::string(250, 'n').append(".txt"), std::string(250, 'n').append(".txt")},
  };
  std::string month = ingest::month_rel(util::now_seconds());
  for (const auto& c : cases) {
    write_file(c.source, "x");
    records::NewItem item = added(ingest::ingest_file(root, c.source, {}));
    ASSERT_TRUE(item.filePath) << c.source;
    EXPECT_EQ(*item.filePath, month + "/" + c.written);
    EXPECT_TRUE(fs::is_regular_file(root / "items" / month / c.written)) << c.written;
  }
}

// Imports of files with the same name running at once keep every file.
TEST(IngestFiles, ConcurrentImportsOfTheSameNameKeepEveryFile) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  constexpr int kThreads = 8, kRounds = 10;
  std::vector<fs::path> sources;
  for (int t = 0; t < kThreads; ++t) {
    sources.push_back(tmp / ("src" + std::to_string(t)) / "IMG_0001.jpg");
    // Length and letter both differ by thread, so a file that was overwritten or mixed from two
    // sources cannot match its original.
    write_file(sources.back(), std::string(100000 + t, static_cast<char>('a' + t)));
  }
  std::vector<std::string> paths;
  std::mutex mu;
  for (int round = 0; round < kRounds; ++round) {
    // A latch can be used once, so each round needs a new one. It holds the threads back until all
    // eight are ready, which makes them compete for the same name.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The number is captured by value, since the loop goes on changing its variable while the
      // threads run.
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        auto r = ingest::ingest_file(root, sources[t], {});
        // The lock is taken after the import and guards only the list; holding it earlier would
        // make the imports run one after the other.
        std::lock_guard lock(mu);
        if (r.ok() && std::holds_alternative<records::NewItem>(*r))
          paths.push_back(*std::get<records::NewItem>(*r).filePath + "|" + std::to_string(t));
      });
    }
    for (auto& th : threads) th.join();
  }
  // 8 threads times 10 rounds is 80 imports. No duplicate check is passed, so importing the same
  // source again in a later round still adds a file.
  ASSERT_EQ(paths.size(), size_t{kThreads * kRounds});
  std::set<std::string> distinct;
  for (const auto& entry : paths) {
    // Each entry holds the relative path, a bar and the thread number, which leads back to the
    // source the file must equal.
    auto bar = entry.find('|');
    std::string rel = entry.substr(0, bar);
    int t = std::stoi(entry.substr(bar + 1));
    EXPECT_TRUE(distinct.insert(rel).second) << rel << " given to two imports";
    EXPECT_EQ(read_file(root / "items" / rel), read_file(sources[t])) << rel;
  }
}

}  // namespace

namespace staging {

// Regular files under a folder, as paths relative to it.
std::set<std::string> files_under(const fs::path& folder) {
  // The error code keeps a missing folder from throwing; it gives an empty set, which suits a
  // failed add that never made the items folder.
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), folder).generic_string());
  }
  return out;
}

// A copy that writes `limit` bytes, then fails with `err` as the disk or the source would.
ingest::CopyBytes failing_copy(size_t limit, int err) {
  // Copies from the real descriptors first, so a partly written file exists when the error comes
  // back. The stop is ignored. The "short write" error carries no code, so a test that compares
  // codes would not mistake it for the intended failure.
  return [limit, err](int from, int to, const ingest::AddStop*) -> util::Status {
    std::string buffer(limit, '\0');
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n > 0 && ::write(to, buffer.data(), static_cast<size_t>(n)) != n)
      return util::Error("short write");
    return util::Error(std::strerror(err), err);
  };
}

}  // namespace staging

TEST(IngestFiles, AStagedFileKeepsItsTemporaryNameUntilSettled) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  write_file(tmp / "in" / "photo.jpg", std::string(300000, 'x'));
  // With no duplicate lookup, the same content can be staged again further down.
  auto staged = ingest::stage_file(root, tmp / "in" / "photo.jpg", nullptr);
  ASSERT_TRUE(std::holds_alternative<records::NewItem>(staged));
  const auto& item = std::get<records::NewItem>(staged);
  fs::path final_path = root / "items" / *item.filePath;
  fs::path temp = ingest::partial_path_of(root, item);
  EXPECT_EQ(temp.filename().native(), ".velloran-partial-" + item.id);
  // Both names are the one complete file until the row is written.
  EXPECT_TRUE(fs::equivalent(final_path, temp));
  EXPECT_EQ(read_file(final_path), std::string(300000, 'x'));
  // Settling removes the temporary name only; the listing below must show the final path alone.
  ingest::settle_file(root, item);
  EXPECT_EQ(staging::files_under(root / "items"), std::set<std::string>{*item.filePath});

  // Given up instead: neither name stays.
  auto again = ingest::stage_file(root, tmp / "in" / "photo.jpg", nullptr);
  ASSERT_TRUE(std::holds_alternative<records::NewItem>(again));
  // The first photo.jpg is still in the month folder, so the second one is numbered.
  EXPECT_TRUE(std::get<records::NewItem>(again).filePath->ends_with("/photo 2.jpg"));
  ingest::discard_file(root, std::get<records::NewItem>(again));
  EXPECT_EQ(staging::files_under(root / "items"), std::set<std::string>{*item.filePath});
}

// The error code decides which side is blamed. A full disk or an exhausted quota concerns the
// library, while a read error concerns the given file. The failure must also keep the code and
// name the source path.
TEST(IngestFiles, ACopyThatFailsPartWayLeavesNoFile) {
  struct Case {
    int err;
    ingest::FailedAt at;
  } cases[] = {
      {ENOSPC, ingest::FailedAt::Library},  // the disk is full
      {EDQUOT, ingest::FailedAt::Library},
      {EIO, ingest::FailedAt::Source},  // the given file cannot be read to its end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    TempFolder tmp;
    fs::path root = tmp / "lib";
    write_file(tmp / "big.bin", std::string(100000, 'b'));
    auto staged =
        ingest::stage_file(root, tmp / "big.bin", nullptr, staging::failing_copy(4096, c.err));
    auto* failure = std::get_if<ingest::AddFailure>(&staged);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->at, c.at);
    EXPECT_EQ(failure->error.code(), c.err);
    EXPECT_NE(failure->error.full().find("copy " + (tmp / "big.bin").string()), std::string::npos);
    EXPECT_TRUE(staging::files_under(root / "items").empty());
  }
}

// A stop reaches an add wherever it is: before it begins, while the original is hashed, while
// it is copied, and once its copy is complete. Nothing of the add is left in the library.
TEST(IngestFiles, AStoppedAddLeavesNoFile) {
  constexpr size_t kBytes = 3 * 65536 + 17;  // a few chunks of the hash
  struct Case {
    const char* when;
    bool stopped_before;
    // How the test's copy behaves; it may set the stop itself.
    std::function<util::Status(int from, int to, ingest::AddStop& stop)> copy;
  } cases[] = {
      {"before it begins", true, nullptr},
      {"while it is copied", false,
       [](int from, int to, ingest::AddStop& stop) -> util::Status {
         // Writes one piece before setting the stop, so the add is cancelled with a partial file
         // on disk.
         char piece[4096];
         ssize_t n = ::read(from, piece, sizeof piece);
         if (n > 0 && ::write(to, piece, static_cast<size_t>(n)) != n) return util::Error("short");
         stop = true;
         return ingest::copy_bytes(from, to, &stop);  // sees the stop at its first chunk
       }},
      {"once its copy is complete", false,
       [](int from, int to, ingest::AddStop& stop) -> util::Status {
         VL_TRY(ingest::copy_bytes(from, to, &stop));
         // The copy reports success although the stop is now set, so staging has to look at the
         // stop again after copying.
         stop = true;
         return {};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    TempFolder tmp;
    fs::path root = tmp / "lib";
    write_file(tmp / "photo.png", std::string(kBytes, 'p'));
    ingest::AddStop stop{c.stopped_before};
    ingest::CopyBytes copy;
    if (c.copy) {
      // Staging hands its copy function a pointer to a const stop, which cannot be set. The
      // wrapper ignores it and passes the test's own stop, which is the same one given to
      // stage_file below.
      copy = [&](int from, int to, const ingest::AddStop*) { return c.copy(from, to, stop); };
    }
    auto staged = ingest::stage_file(root, tmp / "photo.png", nullptr, copy, &stop);
    auto* failure = std::get_if<ingest::AddFailure>(&staged);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->at, ingest::FailedAt::Stopped);
    EXPECT_EQ(failure->error.code(), ECANCELED);
    EXPECT_TRUE(staging::files_under(root / "items").empty());
    // The given file belongs to the user, and giving up an add must not touch it.
    EXPECT_EQ(read_file(tmp / "photo.png"), std::string(kBytes, 'p'));
  }
}

TEST(IngestFiles, HashingAndCopyingEndAtAStop) {
  TempFolder tmp;
  write_file(tmp / "big.bin", std::string(1 << 20, 'b'));
  // Already set, so both functions must notice it before finishing a single chunk.
  ingest::AddStop stop{true};
  auto digest = ingest::sha256_file(tmp / "big.bin", &stop);
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error().code(), ECANCELED);

  int from = ::open((tmp / "big.bin").c_str(), O_RDONLY | O_CLOEXEC);
  int to = ::open((tmp / "copy.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  util::Status copied = ingest::copy_bytes(from, to, &stop);
  ::close(from);
  ::close(to);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error().code(), ECANCELED);
  // The file was created by the open above, so a size of zero means the copy wrote nothing before
  // looking at the stop.
  EXPECT_EQ(fs::file_size(tmp / "copy.bin"), 0u);
}

// Of many files staged together, those not begun when the stop comes are left alone, and no
// thumbnail is made after it.
TEST(IngestFiles, StagingManyFilesStopsAtOnce) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  std::vector<fs::path> files;
  for (int i = 0; i < 6; ++i) {
    files.push_back(tmp / "in" / test_support::numbered_name("f", i, ".txt"));
    write_file(files.back(), "content " + std::to_string(i));
  }
  ingest::AddStop stop{false};
  std::atomic<int> copies{0};
  std::atomic<int> afterwards{0};
  // The second copy stops everything.
  ingest::CopyBytes copy = [&](int from, int to, const ingest::AddStop* given) -> util::Status {
    // Set before the second copy writes anything, so copy_bytes is the one that sees the stop and
    // gives up.
    if (++copies == 2) stop = true;
    return ingest::copy_bytes(from, to, given);
  };
  std::unordered_set<std::string> known;
  // The checks below rely on the files being taken in order: the first is staged, the second stops
  // the run during its copy, and the other four are never copied.
  auto outcomes = ingest::stage_files(
      root, files, known, 1, copy, [&](const fs::path&, const records::NewItem&) { ++afterwards; },
      {}, &stop);
  ASSERT_EQ(outcomes.size(), files.size());
  ASSERT_TRUE(std::holds_alternative<records::NewItem>(outcomes[0]));
  // Only the first file was staged, so the step after staging ran once.
  EXPECT_EQ(afterwards, 1);
  EXPECT_EQ(copies, 2) << "no file after the stop is copied";
  // The second file, already begun, and the four not begun all report the stop in the same way,
  // and the list still has one outcome for each given file.
  for (size_t i = 1; i < outcomes.size(); ++i) {
    auto* failure = std::get_if<ingest::AddFailure>(&outcomes[i]);
    ASSERT_NE(failure, nullptr) << i;
    EXPECT_EQ(failure->at, ingest::FailedAt::Stopped) << i;
  }
  // A file staged before the stop remains valid and is the caller's to settle or discard. Once it
  // is discarded, nothing is left.
  ingest::discard_file(root, std::get<records::NewItem>(outcomes[0]));
  EXPECT_TRUE(staging::files_under(root / "items").empty());
}

TEST(IngestFiles, AnItemsPathThatIsAFileFailsOnTheLibrarySide) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  write_file(root / "items", "not a folder");
  write_file(tmp / "a.txt", "a");
  auto staged = ingest::stage_file(root, tmp / "a.txt", nullptr);
  auto* failure = std::get_if<ingest::AddFailure>(&staged);
  ASSERT_NE(failure, nullptr);
  // The source is readable here, so the blame must fall on the library even though the failure
  // comes up while adding that file.
  EXPECT_EQ(failure->at, ingest::FailedAt::Library);
  EXPECT_EQ(failure->error.code(), ENOTDIR);
  EXPECT_EQ(read_file(root / "items"), "not a folder");
}

TEST(IngestFiles, GatherFilesCountsWhatCannotBeRead) {
  TempFolder tmp;
  fs::path in = tmp / "in";
  write_file(in / "good.txt", "good");
  std::string odd_name = "caf\xe9-\xff.txt";  // Latin-1 bytes, not UTF-8
  write_file(in / odd_name, "odd");
  ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0);
  fs::create_symlink(in / "missing", in / "dangling");
  // Two links that point at each other: both exist, but neither can be resolved.
  fs::create_symlink(in / "loop-b", in / "loop-a");
  fs::create_symlink(in / "loop-a", in / "loop-b");
  ASSERT_EQ(::mkfifo((in / ".hidden-pipe").c_str(), 0600), 0);
  write_file(in / "folder" / "inner.txt", "inner");
  ASSERT_EQ(::mkfifo((in / "folder" / "inner-pipe").c_str(), 0600), 0);

  write_file(in / ".x.jpg", "hidden");
  // The three counts keep different causes apart. A dangling link counts as unreadable, because
  // the link itself is there, while a path with nothing at it, or one below a regular file, is
  // missing. A hidden file given directly is counted as hidden, but a hidden pipe is in none of
  // the counts.
  struct Case {
    std::vector<fs::path> given;
    std::vector<fs::path> files;
    uint64_t unreadable;
    uint64_t missing = 0;
    uint64_t hidden = 0;
  } cases[] = {
      {{in / odd_name}, {in / odd_name}, 0},
      {{in / "pipe"}, {}, 1},
      {{in / "dangling"}, {}, 1},
      {{in / "loop-a"}, {}, 1},
      {{in / "nowhere"}, {}, 0, 1},  // nothing there at all
      {{in / "good.txt" / "below"}, {}, 0, 1},
      {{in / ".hidden-pipe"}, {}, 0},
      {{in / ".x.jpg"}, {}, 0, 0, 1},
      {{in / "pipe", in / "good.txt", in / "dangling", in / "gone", in / ".x.jpg"},
       {in / "good.txt"},
       2,
       1,
       1},
      {{in / "folder"}, {in / "folder" / "inner.txt"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.front().string());
    auto collected = ingest::gather_files(c.given);
    EXPECT_EQ(collected.files, c.files);
    EXPECT_EQ(collected.unreadable, c.unreadable);
    EXPECT_EQ(collected.missing, c.missing);
    EXPECT_EQ(collected.hidden, c.hidden);
  }
  // The whole folder: its loop, its pipes and its dangling link counted, the hidden one not.
  auto all = ingest::gather_files({in});
  // good.txt, the file with the odd name and folder/inner.txt; the hidden .x.jpg is left out.
  EXPECT_EQ(all.files.size(), 3u);
  // The pipe, the dangling link, the two links of the loop and the pipe inside the subfolder make
  // five.
  EXPECT_EQ(all.unreadable, 5u);
}

TEST(IngestFiles, ANameThatIsNotUtf8IsKeptWithReplacementCharacters) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  // The byte is Latin-1 and not valid UTF-8. The source has to be opened under these raw bytes,
  // while the title and the stored name get the replacement character.
  std::string odd_name = "caf\xe9.txt";
  write_file(tmp / odd_name, "odd");
  auto staged = ingest::stage_file(root, tmp / odd_name, nullptr);
  ASSERT_TRUE(std::holds_alternative<records::NewItem>(staged));
  const auto& item = std::get<records::NewItem>(staged);
  EXPECT_EQ(item.title, "caf\uFFFD");
  EXPECT_TRUE(item.filePath->ends_with("/caf\uFFFD.txt"));
  EXPECT_EQ(read_file(root / "items" / *item.filePath), "odd");
}

TEST(IngestFiles, StageFilesAddsOneContentOnceAndKeepsTheOrder) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  std::vector<fs::path> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(tmp / "in" / test_support::numbered_name("f", i, ".txt"));
    // The index modulo 4 gives the contents 0 to 3, each in three files.
    write_file(files.back(), "content " + std::to_string(i % 4));  // four contents, three times
  }
  // "content 3" counts as known from the start, so its three files add nothing, and three contents
  // are left to add.
  std::unordered_set<std::string> known{ingest::sha256_bytes(ingest::as_bytes("content 3"))};
  auto outcomes = ingest::stage_files(root, files, known, 4);
  ASSERT_EQ(outcomes.size(), files.size());
  std::set<std::string> hashes;
  size_t added = 0;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (auto* item = std::get_if<records::NewItem>(&outcomes[i])) {
      ++added;
      // The title comes from the file name, so this shows that each outcome sits at the index of
      // its own file.
      EXPECT_EQ(item->title, test_support::numbered_name("f", i));
      EXPECT_TRUE(hashes.insert(*item->fileHash).second);
      // Settling leaves one name for each file; without it the listing below would also count the
      // temporary names.
      ingest::settle_file(root, *item);
    }
  }
  EXPECT_EQ(added, 3u);
  // The given set is updated in place: the one known hash plus the three just added.
  EXPECT_EQ(known.size(), 4u);
  EXPECT_EQ(staging::files_under(root / "items").size(), 3u);
}
