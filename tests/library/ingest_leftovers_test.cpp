// What interrupted adds leave in the items folder, and what opening a library removes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "ingest_test_support.h"
#include "library/ingest.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::read_file;
using ingest_test::TempFolder;
using ingest_test::write_file;
using test_support::names_in;

TEST(IngestLeftovers, OnlyOurTemporaryFilesAndTheirUnreferencedNamesGo) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  fs::path month = root / "items" / "2026-12";
  // Cut off while copying: a temporary file alone.
  write_file(month / ".velloran-partial-aaaa", "half a pho");
  // Killed after the final name, before the row: both names of one file.
  write_file(month / ".velloran-partial-bbbb", "whole");
  ASSERT_EQ(::link((month / ".velloran-partial-bbbb").c_str(), (month / "b.jpg").c_str()), 0);
  // Killed after the row, before the temporary name went: the row keeps its file.
  write_file(month / ".velloran-partial-cccc", "kept");
  ASSERT_EQ(::link((month / ".velloran-partial-cccc").c_str(), (month / "c.jpg").c_str()), 0);
  // Everything else is the user's or the library's, referenced or not.
  write_file(month / "unreferenced.jpg", "someone's file");
  write_file(month / ".hidden", "someone's hidden file");
  write_file(root / "items" / ".velloran-partial-in-items", "not in a month folder");
  fs::create_directories(month / ".velloran-partial-folder");

  std::set<std::string> referenced{"2026-12/c.jpg", "2026-12/other.jpg"};
  size_t removed = ingest::remove_leftovers(
      root, [&](const std::string& path) { return referenced.contains(path); });
  EXPECT_EQ(removed, 4u);
  EXPECT_EQ(names_in(month), (std::set<std::string>{".hidden", ".velloran-partial-folder", "c.jpg",
                                                    "unreferenced.jpg"}));
  EXPECT_EQ(ingest_test::read_file(month / "c.jpg"), "kept");
  EXPECT_TRUE(fs::exists(root / "items" / ".velloran-partial-in-items"));
  // A second opening finds nothing more.
  EXPECT_EQ(ingest::remove_leftovers(root, nullptr), 0u);
}

// An items folder that links out of the library: what looks like a leftover there is another
// folder's file, whatever its name.
TEST(IngestLeftovers, AnItemsFolderThatIsALinkOutIsLeftAlone) {
  TempFolder tmp;
  fs::path elsewhere = tmp / "elsewhere";
  fs::path month = elsewhere / "2026-12";
  write_file(month / ".velloran-partial-aaaa", "someone else's");
  write_file(month / ".velloran-partial-bbbb", "whole");
  ASSERT_EQ(::link((month / ".velloran-partial-bbbb").c_str(), (month / "b.jpg").c_str()), 0);
  fs::path root = tmp / "lib";
  fs::create_directories(root);
  fs::create_directory_symlink("../elsewhere", root / "items");

  EXPECT_EQ(ingest::remove_leftovers(root, [](const std::string&) { return false; }), 0u);
  EXPECT_EQ(names_in(month),
            (std::set<std::string>{".velloran-partial-aaaa", ".velloran-partial-bbbb", "b.jpg"}));
}

// The ways a file comes into `items`, each as an add that has written its file and not
// yet its row; the stored name's stem is "Picked".
enum class Writer { LinkPicture, PictureBytes, File };
constexpr const char* kWriterNames[] = {"a link's picture", "picture bytes or a download",
                                        "a file or a screenshot"};
std::string write_as(Writer writer, const fs::path& root, const fs::path& source) {
  std::vector<uint8_t> png =
      ingest::prepare_image_bytes(ingest_test::bytes_of(ingest_test::bmp(3, 2))).value().bytes;
  switch (writer) {
    case Writer::LinkPicture: {
      auto stored = ingest::write_image(root, png, "png", ingest::sha256_bytes(png), "Picked");
      return stored.ok() ? stored->filePath : stored.error().full();
    }
    case Writer::PictureBytes: {
      auto outcome = ingest::ingest_image_bytes(root, png, "Picked", nullptr);
      return outcome.ok() ? *std::get<records::NewItem>(*outcome).filePath : outcome.error().full();
    }
    case Writer::File: {
      auto staged = ingest::stage_file(root, source, nullptr);
      auto* item = std::get_if<records::NewItem>(&staged);
      return item ? *item->filePath : "not staged";
    }
  }
  return "";
}

constexpr const char* kChildEnv = "VELLORAN_LEFTOVERS_CHILD";

// The child: writes one file as the environment says ("<writer>:<folder>"), says so, and
// waits to be killed before its row.
TEST(IngestLeftovers, WriterChildProcess) {
  const char* given = std::getenv(kChildEnv);
  if (!given) GTEST_SKIP() << "run by AnAddInAnotherProcessIsLeftAloneUntilItIsKilled";
  std::string text = given;
  auto writer = static_cast<Writer>(std::stoi(text.substr(0, text.find(':'))));
  fs::path dir = text.substr(text.find(':') + 1);
  std::string written = write_as(writer, dir / "lib", dir / "Picked.png");
  write_file(dir / "written.tmp", written);
  fs::rename(dir / "written.tmp", dir / "written");
  for (;;) ::pause();
}

TEST(IngestLeftovers, AnAddInAnotherProcessIsLeftAloneUntilItIsKilled) {
  for (Writer writer : {Writer::LinkPicture, Writer::PictureBytes, Writer::File}) {
    SCOPED_TRACE(kWriterNames[static_cast<int>(writer)]);
    TempFolder tmp;
    fs::path root = tmp / "lib";
    write_file(tmp / "Picked.png", "the bytes of a file");
    test_support::ChildProcess child(
        "IngestLeftovers.WriterChildProcess",
        {std::string(kChildEnv) + "=" + std::to_string(static_cast<int>(writer)) + ":" +
         tmp.path().string()});
    ASSERT_TRUE(child.started());
    while (!fs::exists(tmp / "written") && !child.ended()) ::usleep(1000);
    ASSERT_FALSE(child.ended()) << "the child ended before writing";
    const std::string written = read_file(tmp / "written");
    fs::path month = root / "items" / written.substr(0, 7);
    ASSERT_TRUE(fs::exists(root / "items" / written)) << written;
    std::set<std::string> in_flight = names_in(month);
    EXPECT_EQ(in_flight.size(), 2u);  // the file under its final and its temporary name

    // A second opening of the library while the add goes on removes nothing of it.
    EXPECT_EQ(ingest::remove_leftovers(root, [](const std::string&) { return false; }), 0u);
    EXPECT_EQ(names_in(month), in_flight);

    // Killed before its row: the next opening removes both names, and the name is free again.
    ASSERT_TRUE(child.kill());
    EXPECT_EQ(ingest::remove_leftovers(root, [](const std::string&) { return false; }), 2u);
    EXPECT_TRUE(names_in(month).empty());
    std::string again = write_as(writer, root, tmp / "Picked.png");
    EXPECT_EQ(again, written);
  }
}

// What a reader that tries a file as an SQLite database, without waiting, makes of it.
int as_database(const fs::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "pragma schema_version", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The lock of an add holds off every clean-up but not a reader that tries the file as a
// database (libvips' whole-slide loader tries every picture it sniffs, thumbnails included):
// that reader would wait until SQLite gave up.
TEST(IngestLeftovers, AnAddsLockKeepsCleanUpsOffButNotDatabaseReaders) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  fs::path month = root / "items" / "2026-12";
  fs::create_directories(month);
  auto claimed = ingest::claim_partial(month, "dddd");
  ASSERT_TRUE(claimed.ok()) << claimed.error().full();
  const std::string jpeg = "\xFF\xD8\xFF\xE0 not a database";
  ASSERT_TRUE(claimed->write_all({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}).ok());
  const fs::path temp = claimed->path();
  ASSERT_TRUE(claimed->commit().ok());

  EXPECT_EQ(as_database(temp) & 0xff, SQLITE_NOTADB);
  EXPECT_EQ(ingest::remove_leftovers(root, nullptr), 0u);
  EXPECT_TRUE(fs::exists(temp));

  ingest::settle_partial(temp);
  EXPECT_FALSE(fs::exists(temp));
}

TEST(IngestLeftovers, ALibraryWithoutItemsIsLeftAlone) {
  TempFolder tmp;
  EXPECT_EQ(ingest::remove_leftovers(tmp / "nowhere", nullptr), 0u);
  write_file(tmp / "lib" / "items", "a file where the folder should be");
  EXPECT_EQ(ingest::remove_leftovers(tmp / "lib", nullptr), 0u);
}

}  // namespace
