// The checks a model file passes before it takes its final name, and again (the quick ones)
// whenever the folder is asked whether it is installed.
#include <system_error>

#include "library/clip_detail.h"
#include "library/clip_dims.h"
#include "library/clip_safetensors.h"
#include "library/clip_tokenizer.h"
#include "library/util/unicode.h"

namespace clip::detail {

// Runs the cheap checks first, file type and size, then the structure its kind calls for, and
// compares the digest last, so a file of the wrong size is refused before its contents are read.
// Parsed values are thrown away: what counts here is that parsing succeeds.
util::Status check_file(const ModelFile& file, const fs::path& path,
                        const std::optional<clip_dims::Dims>& config, Depth depth,
                        std::optional<std::string> sha256) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec) return util::Error(ec.message()).context("check " + path.string());
  if (!fs::is_regular_file(status)) return util::Error("not a regular file: " + path.string());
  const uint64_t size = fs::file_size(path, ec);
  if (ec) return util::Error(ec.message()).context("check " + path.string());
  if (file.size && size != *file.size) {
    return util::Error("it has " + std::to_string(size) + " bytes, not " +
                       std::to_string(*file.size));
  }
  // The limit is for files whose size is not known in advance; a known size has already been
  // compared exactly above.
  if (!file.size && size > file.max_size)
    return util::Error("it is larger than " + std::to_string(file.max_size) + " bytes");

  switch (file.kind) {
    case FileKind::Vocabulary:
      if (depth == Depth::Download) {
        VL_ASSIGN_OR_RETURN(std::string bytes, read_whole_file(path, file.max_size));
        VL_TRY(clip_tokenizer::parse_vocab(bytes));
      }
      break;
    case FileKind::Merges:
      if (depth == Depth::Download) {
        VL_ASSIGN_OR_RETURN(std::string bytes, read_whole_file(path, file.max_size));
        if (!util::unicode::is_valid_utf8(bytes)) return util::Error("merges: not valid UTF-8");
      }
      break;
    // Parsed at either depth, unlike the tokenizer files, whose contents are read only for a
    // download.
    case FileKind::Config: {
      VL_ASSIGN_OR_RETURN(std::string bytes, read_whole_file(path, file.max_size));
      VL_TRY(clip_dims::read(bytes));
      break;
    }
    case FileKind::Weights: {
      // The tensors are compared with the config's dimensions, so the caller must have read the
      // config before checking the weights.
      if (!config) return util::Error("no config to check the weights against");
      VL_ASSIGN_OR_RETURN(clip_safetensors::Header header, clip_safetensors::read_file(path));
      VL_TRY(clip_dims::check_tensors(header, *config));
      break;
    }
  }

  if (depth == Depth::Download && !file.sha256.empty()) {
    // A digest passed in by the caller replaces hashing the file here. The comparison is textual,
    // so it must use lower-case hexadecimal like the pinned one.
    if (!sha256) {
      Sha256 digest;
      VL_TRY(digest.update_from_file(path, size));
      sha256 = digest.finish();
    }
    if (*sha256 != file.sha256)
      return util::Error("its SHA-256 is " + *sha256 + ", not " + std::string(file.sha256));
  }
  return {};
}

}  // namespace clip::detail
