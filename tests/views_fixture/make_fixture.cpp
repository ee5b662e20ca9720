// Writes the views' 40-item library into a new folder: `views_fixture <folder>`; or, with a
// second argument, a library of the pictures in that folder instead:
// `views_fixture <folder> <picture folder>`. For looking at the four views by hand and for their
// screenshots.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <variant>
#include <vector>

#include "library/ingest.h"
#include "library/store.h"
#include "tests/support/views_fixture.h"

namespace {

// Every file of `pictures` (by name) added to `store` at `root`, spread over days, newest first,
// a few to a day; files that are not pictures are skipped with a line on stderr.
void seed_pictures(store::Store& store, const std::filesystem::path& root,
                   const std::filesystem::path& pictures) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  constexpr size_t kPerDay = 5;
  size_t added = 0;
  for (const auto& file : files) {
    auto outcome = ingest::ingest_file(root, file, nullptr);
    if (!outcome.ok()) {
      std::fprintf(stderr, "views_fixture: skipped %s: %s\n", file.c_str(),
                   outcome.error().full().c_str());
      continue;
    }
    auto* item = std::get_if<records::NewItem>(&outcome.value());
    if (!item) continue;
    const double at = views_fixture::kNewest -
                      static_cast<double>(added / kPerDay) * 24 * views_fixture::kHour -
                      static_cast<double>(added % kPerDay) * views_fixture::kHour;
    item->addedAt = at;
    item->createdAt = at;
    auto st = store.insert_item(*item, std::nullopt);
    if (!st.ok()) throw std::runtime_error(st.error().full());
    ++added;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: views_fixture <new library folder> [picture folder]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  try {
    auto created = store::Store::create(root);
    if (!created.ok()) {
      std::fprintf(stderr, "views_fixture: %s\n", created.error().full().c_str());
      return 1;
    }
    if (argc == 3) {
      seed_pictures(*created, root, argv[2]);
      return 0;
    }
    const std::filesystem::path scratch = root.parent_path() / (root.filename().string() + "-sources");
    views_fixture::seed(*created, root, scratch);
    std::filesystem::remove_all(scratch);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "views_fixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
