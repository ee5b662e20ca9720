// The image-text model's files: the folder they live in, where they are fetched from, whether
// they are all there, and the installer that fetches what is missing. Plain blocking functions
// without UI; sizes are bytes, paths are the caller's and nothing is kept between calls.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "library/util/error.h"

namespace clip {

namespace fs = std::filesystem;

// What a model file holds, which decides how it is checked before it takes its final name.
enum class FileKind {
  Vocabulary,  // the tokenizer's vocabulary (JSON object of token texts and ids)
  Merges,      // the tokenizer's merge list (UTF-8 text)
  Config,      // the model's dimensions (config.json)
  Weights,     // the tensors (safetensors), checked against the config
};

// One file of the model folder.
struct ModelFile {
  std::string_view path;    // relative to the model folder
  std::string_view remote;  // its name under the download root
  FileKind kind;
  // The exact size when it is known in advance; otherwise the server's announced length and
  // the file's own structure decide.
  std::optional<uint64_t> size;
  // Lower-case hexadecimal SHA-256 of the whole file; empty when not pinned.
  std::string_view sha256;
  // A file of unknown size longer than this is refused.
  uint64_t max_size;
};

inline constexpr std::string_view kVocabPath = "clip_tokenizer/vocab.json";
inline constexpr std::string_view kMergesPath = "clip_tokenizer/merges.txt";
inline constexpr std::string_view kConfigPath = "config.json";
inline constexpr std::string_view kWeightsPath = "model.safetensors";

// The files of the model, in the order they are fetched (the config before the weights, which
// are checked against it).
inline constexpr std::array<ModelFile, 4> kModelFiles{{
    {kVocabPath, "vocab.json", FileKind::Vocabulary, 961'143, {}, 961'143},
    {kMergesPath, "merges.txt", FileKind::Merges, 524'619, {}, 524'619},
    {kConfigPath, "config.json", FileKind::Config, {}, {}, 1 << 20},
    {kWeightsPath, "model.safetensors", FileKind::Weights, {}, {}, uint64_t{4} << 30},
}};

// The partial file a file downloads into: its extension replaced by "part"
// ("clip_tokenizer/vocab.json" → "clip_tokenizer/vocab.part").
fs::path partial_path(std::string_view relative);

// The model folder: $XDG_DATA_HOME/velloran/models/clip-vit-b32 (default
// ~/.local/share/velloran/models/clip-vit-b32). Fails when no home folder is known: the model
// is never put in a shared folder.
util::Result<fs::path> default_dir();
// The rule behind `default_dir`, on the home folder (if any) and the data folder given.
util::Result<fs::path> model_dir_for(const std::optional<fs::path>& home, const fs::path& data_dir);

// Where the files come from: the public CLIP ViT-B/32 repository on the model-hosting endpoint.
// Each file is fetched from the root, "/", and its remote name.
inline constexpr std::string_view kDefaultSource =
    "https://huggingface.co/openai/clip-vit-base-patch32/resolve/main";
// The environment variable and the settings key that replace the download root.
inline constexpr const char* kSourceEnv = "VELLORAN_CLIP_MODEL_SOURCE";
inline constexpr std::string_view kSourceSettingKey = "clipModelSource";

// The download root: the environment variable when set and not empty, else the setting when
// given and not empty, else the default. Trailing slashes are dropped.
std::string download_root(std::optional<std::string_view> setting = std::nullopt);

// True when every file is in place and sound: the tokenizer files with their exact sizes, the
// config readable, the weights' header whole, matching the file's size and holding every tensor
// the encoders need. Reads only the small files and the weights' header; writes nothing.
bool installed(const fs::path& folder, std::span<const ModelFile> files = kModelFiles);

// Progress of an install: (bytes done, bytes total). Done counts the complete files before the
// current one plus the current file's bytes so far; total is the sum of the sizes known so far
// (sizes not known in advance are learned from the server, so it may grow once, early).
using Progress = std::function<void(uint64_t done, uint64_t total)>;

struct InstallOptions {
  // The download root (see `download_root`): an https address.
  std::string source = std::string(kDefaultSource);
  // A stop request ends the install at the next piece of at most 64 KiB (or within a second
  // while the network is silent) with the error "cancelled"; the partial file stays for the
  // next run.
  std::stop_token stop;
  std::span<const ModelFile> files = kModelFiles;
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer that receives nothing for this long fails.
  std::chrono::milliseconds read_timeout{60'000};
  // Tests only: accept plain http to 127.0.0.1.
  bool allow_loopback_http = false;
};

// Fetches every missing or unsound file into `folder` (created when missing), resuming partial
// files with Range requests, checking each file before it is renamed into place. Holds a lock
// on the folder for the whole install: a second install into the same folder waits for the
// first to end. Errors: "downloading {path}" over the cause ("got {} of {} bytes" for a body of
// the wrong length), or the folder's own failure. The callback runs on the calling thread.
util::Status install(const fs::path& folder, const Progress& progress,
                     const InstallOptions& options = {});

}  // namespace clip
