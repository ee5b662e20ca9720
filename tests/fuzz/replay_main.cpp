// Runs fuzz targets over the files of their corpus folders: `fuzz_replay <target> <folder or
// file>…`.
// Exits non-zero when the target is unknown or a folder holds no input; a crash ends the
// program as it would under the fuzzer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {
namespace {
std::map<std::string, TargetFn, std::less<>>& targets() {
  static std::map<std::string, TargetFn, std::less<>> all;
  return all;
}
}  // namespace

bool register_target(std::string_view name, TargetFn fn) {
  targets().emplace(std::string(name), fn);
  return true;
}
}  // namespace fuzz

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder>...\n");
    for (const auto& [name, fn] : fuzz::targets()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  const auto found = fuzz::targets().find(std::string_view(argv[1]));
  if (found == fuzz::targets().end()) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  size_t inputs = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(argv[i])) {
      files.push_back(argv[i]);
    } else {
      for (const auto& entry : fs::recursive_directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    }
    if (ec) {
      std::fprintf(stderr, "fuzz_replay: read %s: %s\n", argv[i], ec.message().c_str());
      return 2;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
      found->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  if (inputs == 0) {
    std::fprintf(stderr, "fuzz_replay: no input for %s\n", argv[1]);
    return 2;
  }
  std::printf("%s: %zu inputs\n", argv[1], inputs);
  return 0;
}
