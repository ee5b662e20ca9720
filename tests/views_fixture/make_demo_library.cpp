// Writes the demo library of the screenshots (scripts/screenshots) into a new folder:
// `demo_library <new library folder> <picture folder>`. Each picture is an item titled by its file
// name: "<order> <title> #<tag> #<tag>.png"; a picture in a sub-folder is filed in the collection
// of that name (the first collection is pinned). The links and notes of the views' library join
// them, all spread over the last days.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "library/ingest.h"
#include "library/store.h"
#include "tests/support/views_fixture.h"

namespace {

namespace fs = std::filesystem;

// Items added per day, newest first.
constexpr size_t kItemsPerDay = 6;

struct Named {
  std::string title;
  std::vector<std::string> tags;
};

// "07 Harbour at dusk #sea #evening" → title "Harbour at dusk", tags sea and evening.
Named parse_name(const std::string& stem) {
  Named out;
  std::string rest = stem;
  if (const size_t space = rest.find(' ');
      space != std::string::npos && std::all_of(rest.begin(), rest.begin() + space,
                                                [](unsigned char c) { return std::isdigit(c); })) {
    rest = rest.substr(space + 1);
  }
  const size_t hash = rest.find(" #");
  out.title = rest.substr(0, hash);
  for (size_t at = hash; at != std::string::npos;) {
    const size_t next = rest.find(" #", at + 2);
    out.tags.push_back(rest.substr(at + 2, next == std::string::npos ? next : next - at - 2));
    at = next;
  }
  return out;
}

void check(const util::Status& st) {
  if (!st.ok()) throw std::runtime_error(st.error().full());
}

class Seeder {
 public:
  Seeder(store::Store& store, fs::path root) : store_(store), root_(std::move(root)) {}

  void add(records::NewItem item, const std::optional<std::string>& collection,
           const std::vector<std::string>& tags) {
    const double at = views_fixture::kNewest -
                      static_cast<double>(added_ / kItemsPerDay) * 24 * views_fixture::kHour -
                      static_cast<double>(added_ % kItemsPerDay) * views_fixture::kHour;
    item.addedAt = at;
    item.createdAt = at;
    check(store_.insert_item(item, collection));
    for (const std::string& tag : tags) {
      auto added = store_.add_tag(item.id, tag);
      if (!added.ok()) throw std::runtime_error(added.error().full());
    }
    ++added_;
  }

  void add_picture(const fs::path& file, const std::optional<std::string>& collection) {
    auto outcome = ingest::ingest_file(root_, file, nullptr);
    if (!outcome.ok()) throw std::runtime_error(outcome.error().full());
    auto* item = std::get_if<records::NewItem>(&outcome.value());
    if (!item) return;
    const Named named = parse_name(file.stem().string());
    item->title = named.title;
    add(std::move(*item), collection, named.tags);
  }

 private:
  store::Store& store_;
  fs::path root_;
  size_t added_ = 0;
};

std::vector<fs::path> sorted_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

void seed(store::Store& store, const fs::path& root, const fs::path& pictures) {
  Seeder seeder(store, root);
  std::map<fs::path, std::string> collections;
  bool pinned = false;
  for (const fs::path& entry : sorted_entries(pictures)) {
    if (!fs::is_directory(entry)) continue;
    auto id = store.create_collection(entry.filename().string(), std::nullopt);
    if (!id.ok()) throw std::runtime_error(id.error().full());
    if (!pinned) check(store.set_collection_pinned(*id, true));
    pinned = true;
    collections[entry] = *id;
  }
  // Newest first: the loose pictures, then the collections' in turn, links and notes between.
  std::vector<std::pair<fs::path, std::optional<std::string>>> files;
  for (const fs::path& entry : sorted_entries(pictures)) {
    if (fs::is_regular_file(entry)) files.emplace_back(entry, std::nullopt);
  }
  for (const auto& [folder, id] : collections) {
    for (const fs::path& file : sorted_entries(folder)) files.emplace_back(file, id);
  }
  const auto& links = views_fixture::links();
  const auto& notes = views_fixture::notes();
  size_t link = 0;
  size_t note = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    seeder.add_picture(files[i].first, files[i].second);
    if (i % 3 == 2 && link < links.size()) {
      const views_fixture::Link& l = links[link++];
      records::NewItem item = records::NewItem::new_(records::ItemKind::Link);
      item.sourceURL = l.address;
      item.title = l.title;
      item.enriched = true;
      seeder.add(std::move(item), std::nullopt, {});
    }
    if (i % 4 == 3 && note < notes.size()) {
      if (notes[note].empty()) ++note;
      if (note == notes.size()) continue;
      records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
      item.note = notes[note++];
      seeder.add(std::move(item), std::nullopt, {});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demo_library <new library folder> <picture folder>\n");
    return 2;
  }
  try {
    auto created = store::Store::create(argv[1]);
    if (!created.ok()) {
      std::fprintf(stderr, "demo_library: %s\n", created.error().full().c_str());
      return 1;
    }
    seed(*created, argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo_library: %s\n", e.what());
    return 1;
  }
  return 0;
}
