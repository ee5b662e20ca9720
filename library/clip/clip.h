// The on-device image-text model: the folder it lives in, its config and weights, and the two
// encoders, each read from the weights file the first time a request needs it and released by
// `unload` (the clip worker does so after 15 s without requests). Embeddings are
// projection_dim (512) floats of unit length, so that the dot product of two is their cosine.
// An embedding runs on the model's own team of threads (clip/team.h) with the calling one, by
// default one per core, at most kMaxThreads; the team goes with the encoders on `unload`.
// A `Clip` belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "library/clip/dims.h"
#include "library/clip/preprocess.h"
#include "library/clip/tokenizer.h"
#include "library/util/error.h"

namespace clip {

class TextEncoder;
class ImageEncoder;
class Team;

// The most threads an embedding runs on by default.
inline constexpr int kMaxThreads = 8;

class Clip {
 public:
  // Opens a model folder (the files of clip/files.h): its weights file and config must exist
  // ("missing {path}", the weights checked first), then the config and the tokenizer must
  // read. Loads no encoder.
  static util::Result<Clip> load(const std::filesystem::path& folder);

  Clip(Clip&&) noexcept;
  Clip& operator=(Clip&&) noexcept;
  ~Clip();

  // The embedding of framed token ids (start id, the query's ids, end id, zeros; at most
  // `config().text.max_position_embeddings` ids; see `clip_tokenizer::frame`).
  util::Result<std::vector<float>> embed_text(std::span<const int32_t> ids);
  // The embedding of a picture file (decoded and preprocessed here).
  util::Result<std::vector<float>> embed_image(const std::filesystem::path& picture);
  // The embedding of a picture already preprocessed to `config().vision.image_size`.
  util::Result<std::vector<float>> embed_pixels(const Pixels& pixels);

  // Releases both encoders and the team of threads; the next embed reads what it needs
  // again. Never fails.
  void unload();

  // The threads an embedding runs on from now on, the calling one included (at least 1).
  void set_threads(int threads);

  bool text_loaded() const { return text_ != nullptr; }
  bool image_loaded() const { return image_ != nullptr; }
  const clip_dims::Dims& config() const { return config_; }
  const clip_tokenizer::Tokenizer& tokenizer() const { return tokenizer_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  Clip(std::filesystem::path folder, clip_dims::Dims config, clip_tokenizer::Tokenizer tokenizer);
  util::Result<TextEncoder*> text_model();
  util::Result<ImageEncoder*> image_model();
  Team& team();

  std::filesystem::path folder_;
  clip_dims::Dims config_;
  clip_tokenizer::Tokenizer tokenizer_;
  std::unique_ptr<TextEncoder> text_;
  std::unique_ptr<ImageEncoder> image_;
  int threads_ = 1;
  std::unique_ptr<Team> team_;
};

}  // namespace clip
