// Helpers shared by the image-text model's file modules (installer, checks, tokenizer); not for
// other callers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/clip/dims.h"
#include "library/clip/files.h"
#include "library/util/error.h"

namespace clip::detail {

// A SHA-256 digest fed piece by piece.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts over.
  void reset();
  void update(std::string_view bytes);
  // Feeds the first `count` bytes of the file.
  util::Status update_from_file(const std::filesystem::path& path, uint64_t count);
  // Lower-case hexadecimal text of what was fed; starts over afterwards.
  std::string finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// How thoroughly a file is checked.
enum class Depth {
  Quick,     // sizes, a look at the tokenizer files' shape, the config and the weights'
             // header: what `installed` looks at
  Download,  // also parses the tokenizer files and compares the SHA-256 on record
};

// Checks the file at `path` as `file` says. `config` is needed for the weights. With Depth
// Download and a pinned hash, `sha256` is the file's digest when already known (else the file
// is read for it).
util::Status check_file(const ModelFile& file, const std::filesystem::path& path,
                        const std::optional<clip_dims::Dims>& config, Depth depth,
                        std::optional<std::string> sha256 = std::nullopt);

}  // namespace clip::detail
