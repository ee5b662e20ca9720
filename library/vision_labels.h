// Picture labels by zero-shot matching against the image-text model: a fixed English
// vocabulary of everyday things, each embedded once as "a photo of a {label}", compared
// with the picture's embedding. Confidence is the softmax over the vocabulary of 100 ×
// the cosine similarity; labels below 0.05 are dropped.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"
#include "library/vision.h"

namespace intel::worker {
class ClipWorker;
}

namespace vision {

// Labels of lower confidence are not kept.
inline constexpr float kLabelThreshold = 0.05F;
// The model's logit scale: cosine similarities are multiplied by it before the softmax.
inline constexpr float kLabelLogitScale = 100.0F;

// What labelling needs of the image-text model. Both give vectors of one length; they
// are called from the reading thread, so they must be safe to call from any thread.
struct ImageTextEncoder {
  std::function<util::Result<std::vector<float>>(const std::string& text)> embed_text;
  std::function<util::Result<std::vector<float>>(const std::filesystem::path& picture)> embed_image;
};

// The encoder behind a running clip worker: each call sends one request and waits for its
// reply on the calling thread. The worker is held weakly, so a labeler does not keep the
// model's thread alive: once its owner drops it, calls fail with "the model thread stopped".
ImageTextEncoder worker_encoder(std::weak_ptr<intel::worker::ClipWorker> worker);

// The vocabulary, lower case, one everyday thing each, without repeats.
const std::vector<std::string>& label_vocabulary();

// "a photo of a {label}".
std::string label_prompt(std::string_view label);

// Ranks the labels whose prompt embeddings are the rows of `prompts` (rows of
// `image.size()` floats, in the order of `names`) against one picture embedding:
// softmax of 100 × cosine, only those of 0.05 or more, highest first with equal ones in
// vocabulary order. A vector of zero length has cosine 0 with everything.
std::vector<Label> rank_labels(std::span<const float> image, std::span<const float> prompts,
                               std::span<const std::string> names);

// The vocabulary's prompt embeddings for one loaded model, and the model's picture
// encoder. Immutable once made; shared by readings on any thread.
class Labeler {
 public:
  // Embeds every prompt of `names` (the vocabulary by default) once; blocks while the model
  // works, so it runs off the main thread. Fails with the first text that cannot be
  // embedded ("embed the label {}") or when the lengths differ.
  static util::Result<std::shared_ptr<const Labeler>> create(
      ImageTextEncoder encoder, std::vector<std::string> names = label_vocabulary());

  // The labels of the picture at `path`; errors read "label {path}" around the encoder's
  // error or a picture embedding of another length than the prompts'.
  util::Result<std::vector<Label>> label(const std::filesystem::path& path) const;

  size_t dimensions() const { return dimensions_; }

 private:
  Labeler() = default;

  ImageTextEncoder encoder_;
  std::vector<std::string> names_;
  std::vector<float> prompts_;  // one row of `dimensions_` floats per name
  size_t dimensions_ = 0;
};

}  // namespace vision
