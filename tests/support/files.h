// Files in tests: fresh temporary folders and whole-file reads and writes, shared by the
// library, kit and ui tests. Paths are the test's; `TempDir` owns its folder and removes it with
// everything in it, `make_temp_dir` hands the folder to the caller.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "library/util/remove_guard.h"

namespace test_support {

// A new empty folder under the system's temporary folder ("<prefix>XXXXXX"); the caller removes
// it. A failure fails the test and gives an empty path.
inline std::filesystem::path make_temp_dir(std::string_view prefix = "velloran-test-") {
  auto made = util::TempDir::create(prefix);
  if (!made.ok()) {
    ADD_FAILURE() << made.error().full();
    return {};
  }
  return made->keep();
}

// A new empty folder, removed with its contents when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "velloran-test-") : guard_(make_temp_dir(prefix)) {}

  const std::filesystem::path& path() const { return guard_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path() / rel; }

 private:
  util::RemoveGuard guard_;
};

// The whole file, bytes as they are; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes as the whole file, making its folders first.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names of a folder's entries.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace test_support
