/*
 * Turns a framed sequence of token ids into one unit-length embedding. Loading copies the sizes
 * out of the config and reads each tensor with the shape those sizes demand, stopping at the first
 * failure. Encoding sums token and position rows into a working buffer, runs the transformer over
 * it, then norms and projects a single row. The buffer and the scratch memory are members reused
 * by later calls, so two encodes must not overlap on one object.
 */
#include "library/clip/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace clip {

util::Result<TextEncoder> TextEncoder::load(const WeightFile& file, const clip_dims::Dims& config) {
  const clip_dims::Text& c = config.text;
  TextEncoder e;
  e.width_ = static_cast<int>(c.hidden_size);
  e.vocab_ = static_cast<int>(c.vocab_size);
  e.context_ = static_cast<int>(c.max_position_embeddings);
  e.projection_dim_ = static_cast<int>(config.projection_dim);
  VL_ASSIGN_OR_RETURN(e.token_embedding_, file.read("text_model.embeddings.token_embedding.weight",
                                                    {c.vocab_size, c.hidden_size}));
  VL_ASSIGN_OR_RETURN(e.position_embedding_, file.read("text_model.embeddings.position_embedding.weight",
                                                       {c.max_position_embeddings, c.hidden_size}));
  VL_ASSIGN_OR_RETURN(e.transformer_, Transformer::load(file, "text_model.encoder", c));
  VL_ASSIGN_OR_RETURN(e.final_norm_,
                      load_layer_norm(file, "text_model.final_layer_norm", c.hidden_size));
  // The weight is stored output by input, so `in` is the text width and `out` the shared embedding
  // size.
  e.projection_.in = e.width_;
  e.projection_.out = e.projection_dim_;
  VL_ASSIGN_OR_RETURN(e.projection_.weight,
                      file.read("text_projection.weight", {config.projection_dim, c.hidden_size}));
  e.projection_.pack();
  return e;
}

util::Result<std::vector<float>> TextEncoder::encode(std::span<const int32_t> ids, Team& team) {
  const int width = width_;
  // An empty input would leave no ids[0] to read below, and more than context_ ids could index
  // past the position table.
  if (ids.empty() || ids.size() > static_cast<size_t>(context_))
    return util::Error(
        fmt::format("the text encoder takes 1 to {} token ids, not {}", context_, ids.size()));
  // Each id becomes a row index into the token table, so negative and too large ids are refused
  // before any is used.
  for (int32_t id : ids)
    if (id < 0 || id >= vocab_)
      return util::Error(fmt::format("token id {} is outside the vocabulary", id));

  // Pooled at the end token, the first position of the highest id; the causal mask keeps
  // the later slots from reaching it, so they are not run at all.
  const auto end = static_cast<int>(std::max_element(ids.begin(), ids.end()) - ids.begin());
  // For ids 49406, 320, 49407, 0, 0 the highest is at index 2, so 3 rows are run and the padding
  // costs nothing.
  const int rows = end + 1;
  x_.resize(static_cast<size_t>(rows) * width);
  for (int r = 0; r < rows; ++r) {
    const float* token = token_embedding_.data() + static_cast<size_t>(ids[r]) * width;
    const float* position = position_embedding_.data() + static_cast<size_t>(r) * width;
    float* row = x_.data() + static_cast<size_t>(r) * width;
    for (int i = 0; i < width; ++i) row[i] = token[i] + position[i];
  }
  transformer_.run(x_.data(), rows, /*causal=*/true, end, scratch_, team);

  float* pooled = x_.data() + static_cast<size_t>(end) * width;
  // Only the pooled row is normed, in place; no other row is read after the transformer.
  final_norm_.apply(pooled, pooled, 1);
  std::vector<float> embedding(static_cast<size_t>(projection_dim_));
  projection_.apply(pooled, 1, embedding.data(), Epilogue::kStore, team);
  normalise(embedding);
  return embedding;
}

}  // namespace clip
