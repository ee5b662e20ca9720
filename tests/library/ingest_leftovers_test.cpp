// What interrupted adds leave in the items folder, and what opening a library removes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "ingest_test_support.h"
#include "library/ingest.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::TempFolder;
using ingest_test::write_file;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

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

TEST(IngestLeftovers, ALibraryWithoutItemsIsLeftAlone) {
  TempFolder tmp;
  EXPECT_EQ(ingest::remove_leftovers(tmp / "nowhere", nullptr), 0u);
  write_file(tmp / "lib" / "items", "a file where the folder should be");
  EXPECT_EQ(ingest::remove_leftovers(tmp / "lib", nullptr), 0u);
}

}  // namespace
