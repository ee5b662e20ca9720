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
#include <vector>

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

// One file of the model folder, with what is on record about it at one source.
struct ModelFile {
  std::string_view path;    // relative to the model folder
  std::string_view remote;  // its name under the download root
  FileKind kind;
  // The exact size when it is on record for the source; otherwise the server's announced
  // length and the file's own structure decide.
  std::optional<uint64_t> size;
  // Lower-case hexadecimal SHA-256 of the whole file when on record for the source; empty
  // when not (the file is then checked by its structure alone).
  std::string_view sha256;
  // A file of unknown size longer than this is refused.
  uint64_t max_size;
};

inline constexpr std::string_view kVocabPath = "clip_tokenizer/vocab.json";
inline constexpr std::string_view kMergesPath = "clip_tokenizer/merges.txt";
inline constexpr std::string_view kConfigPath = "config.json";
inline constexpr std::string_view kWeightsPath = "model.safetensors";

// The tokenizer files of a source without known values are refused beyond this.
inline constexpr uint64_t kTokenizerMaxBytes = uint64_t{8} << 20;
inline constexpr uint64_t kConfigMaxBytes = uint64_t{1} << 20;
inline constexpr uint64_t kWeightsMaxBytes = uint64_t{4} << 30;

// The files of a source with nothing on record, in the order they are fetched (the config
// before the weights, which are checked against it). Each is checked by its structure: the
// vocabulary parsed with the framing ids present, the merge list's version line and pairs, the
// config read, the weights' header whole and holding every tensor the encoders need; and by the
// length the server announces.
inline constexpr std::array<ModelFile, 4> kModelFiles{{
    {kVocabPath, "vocab.json", FileKind::Vocabulary, {}, {}, kTokenizerMaxBytes},
    {kMergesPath, "merges.txt", FileKind::Merges, {}, {}, kTokenizerMaxBytes},
    {kConfigPath, "config.json", FileKind::Config, {}, {}, kConfigMaxBytes},
    {kWeightsPath, "model.safetensors", FileKind::Weights, {}, {}, kWeightsMaxBytes},
}};

// Where the files come from by default: the public CLIP ViT-B/32 repository on the
// model-hosting endpoint, whose safetensors weights are on record. Each file is fetched from the
// root, "/", and its remote name.
inline constexpr std::string_view kDefaultSource =
    "https://huggingface.co/openai/clip-vit-base-patch32/resolve/main";

// The default source's files with the sizes and SHA-256 values of its public file records: the
// tokenizer files are pinned by both (and hashed while they stream in); the config and the
// weights have no value on record that agrees between records, so they are checked by
// structure and announced length like any other source's.
inline constexpr std::array<ModelFile, 4> kDefaultSourceFiles{{
    {kVocabPath, "vocab.json", FileKind::Vocabulary, 862'328,
     "5047b556ce86ccaf6aa22b3ffccfc52d391ea4accdab9c2f2407da5b742d4363", 862'328},
    {kMergesPath, "merges.txt", FileKind::Merges, 524'657,
     "f526393189112391ce6f9795d4695f704121ce452c3aad1f5335cc41337eba85", 524'657},
    kModelFiles[2],
    kModelFiles[3],
}};

// What the default source's files weigh together, in bytes, to tell before a download how
// big it is: the weights' 151,277,313 float32 parameters (605.1 MB) are nearly all of it, the
// tokenizer files 1.4 MB more. A download learns the exact total from the server.
inline constexpr uint64_t kDefaultSourceBytes = 606'000'000;

// The files as recorded for the download root `root`: the default source's records for it,
// the structure-checked table for any other.
std::span<const ModelFile> files_of(std::string_view root);

// The partial file a file downloads into: its extension replaced by "part"
// ("clip_tokenizer/vocab.json" → "clip_tokenizer/vocab.part").
fs::path partial_path(std::string_view relative);

// The model folder: $XDG_DATA_HOME/velloran/models/clip-vit-b32 (default
// ~/.local/share/velloran/models/clip-vit-b32). Fails when no home folder is known: the model
// is never put in a shared folder.
util::Result<fs::path> default_dir();
// The rule behind `default_dir`, on the home folder (if any) and the data folder given.
util::Result<fs::path> model_dir_for(const std::optional<fs::path>& home, const fs::path& data_dir);

// The environment variable and the settings key that replace the download root.
inline constexpr const char* kSourceEnv = "VELLORAN_CLIP_MODEL_SOURCE";
inline constexpr std::string_view kSourceSettingKey = "clipModelSource";

// The download root: the environment variable when set and not empty, else the setting when
// given and not empty, else the default. Trailing slashes are dropped.
std::string download_root(std::optional<std::string_view> setting = std::nullopt);
// The download roots in the order an install tries them: the environment variable's, the
// setting's, then the default; empty ones and repeats left out, trailing slashes dropped.
std::vector<std::string> configured_sources(std::optional<std::string_view> setting = std::nullopt);

// The words of the error for a source that does not serve the weights; the install then tries
// the next source.
std::string weights_missing_message(std::string_view root);

// True when every file is in place and sound: the tokenizer files within their sizes (the exact
// ones when the table pins them) and shaped like a JSON object and a merge list, the config
// readable, the weights' header whole, matching the file's size and holding every tensor the
// encoders need. Reads the small files and the weights' header; writes nothing.
bool installed(const fs::path& folder, std::span<const ModelFile> files = kModelFiles);

// Progress of an install: (bytes done, bytes total). Done counts the complete files before the
// current one plus the current file's bytes so far; total is the sum of the sizes known so far
// (sizes not known in advance are learned from the server, so it may grow once, early).
using Progress = std::function<void(uint64_t done, uint64_t total)>;

struct InstallOptions {
  // The download roots (https addresses), tried in order: a source that does not serve the
  // weights ("The model's weights are not at {root}") gives way to the next one; any other
  // failure ends the install.
  std::vector<std::string> sources{std::string(kDefaultSource)};
  // A stop request ends the install at the next piece of at most 64 KiB (or within a second
  // while the network is silent) with the error "cancelled"; the partial file stays for the
  // next run.
  std::stop_token stop;
  // The files to fetch; empty: each source's own records (`files_of`).
  std::span<const ModelFile> files;
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer that receives nothing for this long fails.
  std::chrono::milliseconds read_timeout{60'000};
  // Tests only: accept plain http to 127.0.0.1.
  bool allow_loopback_http = false;
};

// Fetches every missing or unsound file into `folder` (created when missing), resuming partial
// files with Range requests, checking each file before it is renamed into place: a length the
// server announces that differs from the size on record is refused before any byte is
// written; a file with a SHA-256 on record is hashed as it streams in and compared; every file
// is checked by its structure. Holds a lock on the folder for the whole install: a second
// install into the same folder waits for the first to end. Errors: "downloading {path}" over
// the cause ("got {} of {} bytes" for a body of the wrong length), the folder's own failure,
// or, when no source serves the weights, each source's "The model's weights are not at {root}"
// joined by "; ". The callback runs on the calling thread.
util::Status install(const fs::path& folder, const Progress& progress,
                     const InstallOptions& options = {});

}  // namespace clip
