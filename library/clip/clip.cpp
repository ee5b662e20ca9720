/*
 * Turns token ids and pictures into embeddings, building the costly parts only on demand. load()
 * reads the config and tokenizer and leaves the encoder and team pointers null. Each embed call
 * gets its encoder from text_model() or image_model() and its threads from team(), and these fill
 * the pointers when they are empty. set_threads() and unload() work by emptying them again, so the
 * next embed rebuilds what it needs.
 */
#include "library/clip/clip.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "library/clip/files.h"
#include "library/clip/image.h"
#include "library/clip/team.h"
#include "library/clip/text.h"
#include "library/clip/weights.h"
#include "library/util/memory.h"
#include "library/util/regular_file.h"

namespace clip {

namespace {

util::Result<clip_dims::Dims> read_config(const std::filesystem::path& file) {
  // The size limit comes from the config's own entry in kModelFiles. Without such an entry it
  // would stay 0.
  uint64_t limit = 0;
  for (const ModelFile& entry : kModelFiles)
    if (entry.path == kConfigPath) limit = entry.max_size;
  auto context = fmt::format("reading {}", file.string());
  VL_ASSIGN_OR_RETURN(std::string text, util::read_regular_file(file, limit).context(context));
  return clip_dims::read(text).context(context);
}

}  // namespace

Clip::Clip(std::filesystem::path folder, clip_dims::Dims config,
           clip_tokenizer::Tokenizer tokenizer)
    : folder_(std::move(folder)),
      config_(config),
      tokenizer_(std::move(tokenizer)),
      threads_(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads)) {}

// Defaulted here and not in the header, where TextEncoder, ImageEncoder and Team are only
// declared: unique_ptr needs the complete types to destroy them.
Clip::Clip(Clip&&) noexcept = default;
Clip& Clip::operator=(Clip&&) noexcept = default;
Clip::~Clip() = default;

util::Result<Clip> Clip::load(const std::filesystem::path& folder) {
  for (std::string_view name : {kWeightsPath, kConfigPath}) {
    std::error_code ec;
    // A path that cannot be examined is also reported as missing, since the error code is not
    // looked at.
    if (!std::filesystem::exists(folder / name, ec))
      return util::Error(fmt::format("missing {}", (folder / name).string()));
  }
  VL_ASSIGN_OR_RETURN(clip_dims::Dims config, read_config(folder / kConfigPath));
  VL_ASSIGN_OR_RETURN(clip_tokenizer::Tokenizer tokenizer,
                      clip_tokenizer::Tokenizer::load(folder / kVocabPath, folder / kMergesPath));
  return Clip(folder, config, std::move(tokenizer));
}

// The pointer stays owned by text_ and dangles after unload(). A failed load leaves text_ empty,
// so the next call tries again.
util::Result<TextEncoder*> Clip::text_model() {
  if (!text_) {
    VL_ASSIGN_OR_RETURN(WeightFile file, WeightFile::open(folder_ / kWeightsPath));
    VL_ASSIGN_OR_RETURN(TextEncoder encoder,
                        TextEncoder::load(file, config_).context(
                            fmt::format("loading {}", file.path().string())));
    text_ = std::make_unique<TextEncoder>(std::move(encoder));
  }
  return text_.get();
}

util::Result<ImageEncoder*> Clip::image_model() {
  if (!image_) {
    VL_ASSIGN_OR_RETURN(WeightFile file, WeightFile::open(folder_ / kWeightsPath));
    VL_ASSIGN_OR_RETURN(ImageEncoder encoder,
                        ImageEncoder::load(file, config_).context(
                            fmt::format("loading {}", file.path().string())));
    image_ = std::make_unique<ImageEncoder>(std::move(encoder));
  }
  return image_.get();
}

Team& Clip::team() {
  if (!team_) team_ = std::make_unique<Team>(threads_);
  return *team_;
}

// Dropping the team makes the next embed start one of the new size. Unlike the default, the number
// is not capped at kMaxThreads.
void Clip::set_threads(int threads) {
  threads_ = std::max(threads, 1);
  team_.reset();
}

util::Result<std::vector<float>> Clip::embed_text(std::span<const int32_t> ids) {
  VL_ASSIGN_OR_RETURN(TextEncoder * encoder, text_model());
  return encoder->encode(ids, team());
}

util::Result<std::vector<float>> Clip::embed_image(const std::filesystem::path& picture) {
  // The encoder comes first, so a model that fails to load is reported before the picture is
  // decoded.
  VL_ASSIGN_OR_RETURN(ImageEncoder * encoder, image_model());
  VL_ASSIGN_OR_RETURN(Pixels pixels, preprocess_file(picture, static_cast<int>(config_.vision.image_size)));
  return encoder->encode(pixels, team());
}

util::Result<std::vector<float>> Clip::embed_pixels(const Pixels& pixels) {
  VL_ASSIGN_OR_RETURN(ImageEncoder * encoder, image_model());
  return encoder->encode(pixels, team());
}

void Clip::unload() {
  // With nothing held, the call to return free memory is skipped too.
  if (!image_ && !text_ && !team_) return;
  image_.reset();
  text_.reset();
  team_.reset();
  // The encoders' smaller tensors sit in the heap; give their pages back too.
  util::return_free_memory();
}

}  // namespace clip
