// The model folder, the download root, and the checks a file passes before it counts as there.
#include "library/clip/files.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "library/clip/detail.h"
#include "library/clip/dims.h"
#include "library/util/folders.h"
#include "library/util/regular_file.h"

namespace clip {

namespace {

constexpr std::string_view kModelsFolder = "models";
constexpr std::string_view kModelName = "clip-vit-b32";

// Gives the first config entry, pointing into the caller's table, or null when the table has none.
const ModelFile* config_file(std::span<const ModelFile> files) {
  for (const auto& f : files)
    if (f.kind == FileKind::Config) return &f;
  return nullptr;
}

// Keeps the last character, so a lone "/" stays as it is instead of becoming empty.
std::string without_trailing_slashes(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

// Files in one folder must differ in more than their extension, or they would share a partial
// file: "a.json" and "a.txt" both give "a.part".
fs::path partial_path(std::string_view relative) {
  return fs::path(relative).replace_extension("part");
}

util::Result<fs::path> model_dir_for(const std::optional<fs::path>& home,
                                     const fs::path& data_dir) {
  if (!home) return util::Error("no home folder is known to keep the image-text model in");
  return data_dir / kModelsFolder / kModelName;
}

util::Result<fs::path> default_dir() {
  return model_dir_for(util::folders::home(), util::folders::data_dir());
}

// The match is exact apart from trailing slashes, so the default root written with one still gets
// its pinned records. Both tables have static storage, so the returned span stays valid.
std::span<const ModelFile> files_of(std::string_view root) {
  if (without_trailing_slashes(std::string(root)) == kDefaultSource) return kDefaultSourceFiles;
  return kModelFiles;
}

std::string download_root(std::optional<std::string_view> setting) {
  // The list is never empty, because the default root is always added last.
  return configured_sources(setting).front();
}

std::vector<std::string> configured_sources(std::optional<std::string_view> setting) {
  std::vector<std::string> roots;
  // Trims before comparing, so "x/" from the environment and "x" from the setting give one entry,
  // in the place of the first. An environment variable that is set but empty counts as not set.
  auto add = [&](std::string_view root) {
    if (root.empty()) return;
    std::string trimmed = without_trailing_slashes(std::string(root));
    if (std::find(roots.begin(), roots.end(), trimmed) == roots.end())
      roots.push_back(std::move(trimmed));
  };
  if (const char* env = std::getenv(kSourceEnv)) add(env);
  if (setting) add(*setting);
  add(kDefaultSource);
  return roots;
}

std::string weights_missing_message(std::string_view root) {
  return "The model's weights are not at " + std::string(root);
}
bool installed(const fs::path& folder, std::span<const ModelFile> files) {
  std::optional<clip_dims::Dims> config;
  // The config is read before the loop because the weights are checked against its dimensions,
  // wherever it stands in the table. A table without a config passes on no dimensions.
  if (const ModelFile* c = config_file(files)) {
    auto bytes = util::read_regular_file(folder / c->path, c->max_size);
    if (!bytes) return false;
    auto parsed = clip_dims::read(*bytes);
    if (!parsed) return false;
    config = *parsed;
  }
  // Stops at the first file that fails; the config goes through its own check here as well. An
  // empty table counts as installed.
  for (const ModelFile& file : files) {
    if (!detail::check_file(file, folder / file.path, config, detail::Depth::Quick).ok())
      return false;
  }
  return true;
}

}  // namespace clip
