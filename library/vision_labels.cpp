// Zero-shot labels: the prompts embedded once per model, the softmax over the
// vocabulary and the ranking.
#include "library/vision_labels.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "library/clip/worker.h"

namespace vision {

namespace {

// The Euclidean length, summed in double to limit rounding over long vectors; an empty vector
// gives 0.
double norm(std::span<const float> v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return std::sqrt(sum);
}

// A key that orders 32-bit floats by IEEE 754's total order (a positive NaN above
// everything), so that the sort is stable whatever the values.
int32_t total_order_key(float value) {
  auto bits = std::bit_cast<int32_t>(value);
  // Negative floats are stored as sign and magnitude, so their raw bits sort backwards as
  // integers. Flipping all bits but the sign reverses them: -1.0 gets a higher key than -2.0, and
  // -0.0 becomes -1, just below the 0 of +0.0.
  return bits < 0 ? bits ^ INT32_MAX : bits;
}

}  // namespace

ImageTextEncoder worker_encoder(std::weak_ptr<intel::worker::ClipWorker> worker) {
  auto stopped = [] { return util::Error("the model thread stopped"); };
  return {
      [worker, stopped](const std::string& text) -> util::Result<std::vector<float>> {
        // The locked pointer is held until the reply has arrived, so the worker cannot be
        // destroyed in the middle of a request even if its owner drops it meanwhile.
        auto alive = worker.lock();
        if (!alive) return stopped();
        return alive->text(text).get();
      },
      [worker, stopped](const std::filesystem::path& picture) -> util::Result<std::vector<float>> {
        auto alive = worker.lock();
        if (!alive) return stopped();
        return alive->image(picture.string()).get();
      },
  };
}

std::string label_prompt(std::string_view label) {
  return fmt::format("a photo of a {}", label);
}

std::vector<Label> rank_labels(std::span<const float> image, std::span<const float> prompts,
                               std::span<const std::string> names) {
  size_t dims = image.size();
  if (dims == 0 || names.empty()) return {};
  // Only whole rows that also have a name are ranked: 10 floats with 4 dimensions give 2 rows, and
  // the last 2 floats are ignored. The check above keeps this division from being by zero.
  size_t rows = std::min(names.size(), prompts.size() / dims);
  double image_norm = norm(image);

  std::vector<double> logits(rows);
  for (size_t r = 0; r < rows; ++r) {
    std::span<const float> row = prompts.subspan(r * dims, dims);
    double dot = 0;
    for (size_t i = 0; i < dims; ++i) dot += static_cast<double>(image[i]) * row[i];
    double scale = image_norm * norm(row);
    // The test also fails for a scale that is not a number, so such a vector gets cosine 0 like
    // one of zero length.
    double cosine = scale > 0 ? dot / scale : 0.0;
    logits[r] = kLabelLogitScale * cosine;
  }
  // Subtracting the largest logit leaves the softmax unchanged but makes the largest term 1, so
  // finite logits can neither overflow exp nor give a zero sum. Cosines 0.30 and 0.27 give logits
  // 30 and 27, terms 1 and about 0.0498, and confidences of about 0.953 and 0.047; the second then
  // falls below the threshold.
  double top = -INFINITY;
  for (double l : logits) top = std::max(top, l);
  double sum = 0;
  for (double& l : logits) {
    l = std::exp(l - top);
    sum += l;
  }

  std::vector<Label> labels;
  for (size_t r = 0; r < rows; ++r) {
    auto confidence = static_cast<float>(logits[r] / sum);
    if (confidence < kLabelThreshold) continue;  // a confidence that is not a number is kept
    labels.push_back({names[r], confidence});
  }
  // Comparing integer keys keeps the ordering consistent when a confidence is not a number;
  // comparing such floats directly would break what the sort requires. Stability leaves equal
  // labels in the order of `names`.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
    return total_order_key(a.confidence) > total_order_key(b.confidence);
  });
  return labels;
}

util::Result<std::shared_ptr<const Labeler>> Labeler::create(ImageTextEncoder encoder,
                                                             std::vector<std::string> names) {
  // The constructor is private, so std::make_shared cannot reach it. The object stays mutable here
  // and is handed out as const only once it is complete.
  std::shared_ptr<Labeler> made(new Labeler());
  for (const std::string& name : names) {
    auto embedded = encoder.embed_text(label_prompt(name));
    if (!embedded.ok())
      return std::move(embedded).error().context(fmt::format("embed the label {}", name));
    // No rows yet means this is the first name, whose length all later ones must match. An empty
    // embedding is refused below, so after the first accepted name this condition no longer holds.
    if (made->prompts_.empty()) made->dimensions_ = embedded->size();
    if (embedded->empty())
      return util::Error("the model gave an empty embedding")
          .context(fmt::format("embed the label {}", name));
    if (embedded->size() != made->dimensions_)
      return util::Error(fmt::format("{} numbers where the first label had {}", embedded->size(),
                                     made->dimensions_))
          .context(fmt::format("embed the label {}", name));
    // Rows lie end to end in the order of the names: row r starts at r * dimensions_, which is how
    // rank_labels finds it.
    made->prompts_.insert(made->prompts_.end(), embedded->begin(), embedded->end());
  }
  // Moved only now, because the loop above still uses both the encoder and the names.
  made->encoder_ = std::move(encoder);
  made->names_ = std::move(names);
  return std::shared_ptr<const Labeler>(std::move(made));
}

util::Result<std::vector<Label>> Labeler::label(const std::filesystem::path& path) const {
  std::string action = fmt::format("label {}", path.string());
  auto embedded = encoder_.embed_image(path);
  if (!embedded.ok()) return std::move(embedded).error().context(action);
  // rank_labels takes its row length from the picture's embedding, so another length would cut the
  // prompts in the wrong places: 4 numbers against rows of 8 would match names with halves of
  // other prompts.
  if (embedded->size() != dimensions_)
    return util::Error(fmt::format("the picture's embedding has {} numbers, the labels' {}",
                                   embedded->size(), dimensions_))
        .context(action);
  return rank_labels(*embedded, prompts_, names_);
}

}  // namespace vision
