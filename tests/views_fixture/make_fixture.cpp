// Writes the views' 40-item library into a new folder: `views_fixture <folder>`. For looking at
// the four views by hand and for their screenshots.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "library/store.h"
#include "tests/support/views_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: views_fixture <new library folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  try {
    auto created = store::Store::create(root);
    if (!created.ok()) {
      std::fprintf(stderr, "views_fixture: %s\n", created.error().full().c_str());
      return 1;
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
