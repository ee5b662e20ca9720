/*
 * Reads the model's dimensions from its JSON config and checks a weights header against them.
 * read() lays the figures it finds over built-in defaults and refuses those that do not divide
 * evenly. required_tensors() turns the result into a list of names and shapes, and check_tensors()
 * looks each of them up in the header. It stops at the first mismatch, so the order of that list
 * decides which error is reported.
 */
#include "library/clip/dims.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "library/clip/safetensors.h"

namespace clip_dims {

namespace {

using Json = nlohmann::json;

// Equals 1048576. It also keeps the narrowing to uint32_t in read_figure lossless.
constexpr uint64_t kMaxFigure = 1 << 20;

util::Error config_error(std::string message) {
  return util::Error(std::move(message)).context("config.json");
}

// Sets `out` from `object[key]` when present; a figure that is not a positive integer up to
// kMaxFigure is an error.
util::Status read_figure(const Json& object, const char* section, const char* key, uint32_t& out) {
  auto it = object.find(key);
  // An absent or null figure leaves out as it was, which is how the defaults survive.
  if (it == object.end() || it->is_null()) return {};
  uint64_t v = 0;
  if (it->is_number_unsigned()) {
    v = it->get<uint64_t>();
  } else if (it->is_number_integer() && it->get<int64_t>() > 0) {
    v = static_cast<uint64_t>(it->get<int64_t>());
  } else {
    // Zero stands for anything unusable: -3, 512.0 and "512" all end here and are refused by the
    // range test below.
    v = 0;
  }
  if (v == 0 || v > kMaxFigure) {
    std::string where = section ? std::string(section) + "." + key : std::string(key);
    return config_error(where + " is not a positive integer up to " + std::to_string(kMaxFigure));
  }
  out = static_cast<uint32_t>(v);
  return {};
}

util::Status read_tower(const Json& object, const char* section, Tower& tower) {
  VL_TRY(read_figure(object, section, "hidden_size", tower.hidden_size));
  VL_TRY(read_figure(object, section, "intermediate_size", tower.intermediate_size));
  VL_TRY(read_figure(object, section, "num_hidden_layers", tower.num_hidden_layers));
  VL_TRY(read_figure(object, section, "num_attention_heads", tower.num_attention_heads));
  // The heads split the width evenly. The divisor cannot be zero: read_figure refuses 0 and the
  // defaults are positive. A width of 500 with 8 heads leaves 4 and is refused.
  if (tower.hidden_size % tower.num_attention_heads != 0)
    return config_error(std::string(section) + ".hidden_size is not a multiple of its heads");
  return {};
}

// The section's object; an empty one when it is absent.
util::Result<Json> section_of(const Json& root, const char* name) {
  auto it = root.find(name);
  // An empty object lets the callers read a missing section like any other, with every figure
  // keeping its default.
  if (it == root.end() || it->is_null()) return Json::object();
  if (!it->is_object()) return config_error(std::string(name) + " is not an object");
  return *it;
}

void add(std::vector<TensorSpec>& out, std::string name, std::vector<uint64_t> shape) {
  out.push_back({std::move(name), std::move(shape)});
}

void add_norm(std::vector<TensorSpec>& out, const std::string& prefix, uint64_t width) {
  add(out, prefix + ".weight", {width});
  add(out, prefix + ".bias", {width});
}

// The weight has one row per output and one column per input; the bias has one value per output.
void add_linear(std::vector<TensorSpec>& out, const std::string& prefix, uint64_t out_width,
                uint64_t in_width) {
  add(out, prefix + ".weight", {out_width, in_width});
  add(out, prefix + ".bias", {out_width});
}

// The tensors of one transformer layer.
constexpr uint64_t kTensorsPerLayer = 16;

// Each layer gives 4 projections, 2 norms and 2 linear steps, each with a weight and a bias: 8 × 2
// = 16. kTensorsPerLayer must change along with this list, because check_tensors bounds the depth
// by it.
void add_layers(std::vector<TensorSpec>& out, const std::string& tower, const Tower& c) {
  const uint64_t w = c.hidden_size;
  const uint64_t inner = c.intermediate_size;
  for (uint32_t i = 0; i < c.num_hidden_layers; ++i) {
    const std::string layer = tower + ".encoder.layers." + std::to_string(i);
    for (const char* proj : {"q_proj", "k_proj", "v_proj", "out_proj"})
      add_linear(out, layer + ".self_attn." + proj, w, w);
    add_norm(out, layer + ".layer_norm1", w);
    add_linear(out, layer + ".mlp.fc1", inner, w);
    add_linear(out, layer + ".mlp.fc2", w, inner);
    add_norm(out, layer + ".layer_norm2", w);
  }
}

std::string shape_text(const std::vector<uint64_t>& shape) {
  std::string out = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(shape[i]);
  }
  return out + "]";
}

}  // namespace

// One position per square patch plus one for the class embedding. An image_size of 224 with a
// patch_size of 32 gives 7 × 7 + 1 = 50.
uint32_t Vision::positions() const {
  const uint32_t side = image_size / patch_size;
  return side * side + 1;
}

util::Result<Dims> read(std::string_view json) {
  // With exceptions off, bad JSON comes back as a discarded value, which has to be tested before
  // anything else.
  Json root = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return config_error("it is not JSON");
  if (!root.is_object()) return config_error("it is not a JSON object");

  // The defaults must be in place before the figures are read, since a missing key writes nothing.
  // A config of {} therefore still gets a projection_dim of 512.
  Dims config;
  config.text = {{512, 2048, 12, 8}, 49408, 77};
  config.vision = {{768, 3072, 12, 12}, 224, 32, 3};
  config.projection_dim = 512;

  VL_ASSIGN_OR_RETURN(Json text, section_of(root, "text_config"));
  VL_ASSIGN_OR_RETURN(Json vision, section_of(root, "vision_config"));
  VL_TRY(read_tower(text, "text_config", config.text));
  VL_TRY(read_figure(text, "text_config", "vocab_size", config.text.vocab_size));
  VL_TRY(read_figure(text, "text_config", "max_position_embeddings",
                     config.text.max_position_embeddings));
  VL_TRY(read_tower(vision, "vision_config", config.vision));
  VL_TRY(read_figure(vision, "vision_config", "image_size", config.vision.image_size));
  VL_TRY(read_figure(vision, "vision_config", "patch_size", config.vision.patch_size));
  VL_TRY(read_figure(vision, "vision_config", "num_channels", config.vision.num_channels));
  VL_TRY(read_figure(root, nullptr, "projection_dim", config.projection_dim));
  // Checked after both figures are final, since either may be a default. A size of 224 with
  // patches of 30 leaves 14 and is refused; positions() relies on this division being exact.
  if (config.vision.image_size % config.vision.patch_size != 0)
    return config_error("vision_config.image_size is not a multiple of its patch_size");
  return config;
}

std::vector<TensorSpec> required_tensors(const Dims& config) {
  std::vector<TensorSpec> out;
  const Text& t = config.text;
  const Vision& v = config.vision;
  const uint64_t projection = config.projection_dim;

  add(out, "text_model.embeddings.token_embedding.weight", {t.vocab_size, t.hidden_size});
  add(out, "text_model.embeddings.position_embedding.weight",
      {t.max_position_embeddings, t.hidden_size});
  add_layers(out, "text_model", t);
  add_norm(out, "text_model.final_layer_norm", t.hidden_size);
  // The projection maps the tower's width to projection_dim, so the output width comes first in
  // the shape, as in add_linear.
  add(out, "text_projection.weight", {projection, t.hidden_size});

  add(out, "vision_model.embeddings.class_embedding", {v.hidden_size});
  add(out, "vision_model.embeddings.patch_embedding.weight",
      {v.hidden_size, v.num_channels, v.patch_size, v.patch_size});
  add(out, "vision_model.embeddings.position_embedding.weight", {v.positions(), v.hidden_size});
  // Names are matched letter for letter against the weights header, so pre_layrnorm must stay
  // spelled this way.
  add_norm(out, "vision_model.pre_layrnorm", v.hidden_size);
  add_layers(out, "vision_model", v);
  add_norm(out, "vision_model.post_layernorm", v.hidden_size);
  add(out, "visual_projection.weight", {projection, v.hidden_size});
  return out;
}

util::Status check_tensors(const clip_safetensors::Header& header, const Dims& config) {
  // The keys and pointers refer into header, which outlives the map. If a name occurs twice,
  // emplace keeps the first.
  std::unordered_map<std::string_view, const clip_safetensors::Tensor*> by_name;
  by_name.reserve(header.tensors.size());
  for (const auto& t : header.tensors) by_name.emplace(t.name, &t);

  // A header of n tensors lacks one of any n + 1 required ones, so a tower deeper than the
  // header could hold is listed only that far: the first failure is the same, and a config.json
  // naming a million layers costs no more than its header.
  const uint64_t deepest = header.tensors.size() / kTensorsPerLayer + 2;
  // Works on a copy, so the caller's config keeps its real depth.
  Dims bounded = config;
  // The casts give both towers the one pointer type that the braced list needs.
  for (Tower* tower : {static_cast<Tower*>(&bounded.text), static_cast<Tower*>(&bounded.vision)}) {
    tower->num_hidden_layers =
        static_cast<uint32_t>(std::min<uint64_t>(tower->num_hidden_layers, deepest));
  }
  for (const TensorSpec& spec : required_tensors(bounded)) {
    auto it = by_name.find(spec.name);
    // Only required tensors are looked up; others in the header are ignored.
    if (it == by_name.end()) return util::Error("the weights have no tensor " + spec.name);
    const clip_safetensors::Tensor& t = *it->second;
    if (t.dtype != "F32" && t.dtype != "F16")
      return util::Error("the tensor " + spec.name + " is " + t.dtype + ", not F32 or F16");
    // The order of the dimensions counts: [512, 768] does not match [768, 512], though both hold
    // the same number of values.
    if (t.shape != spec.shape) {
      return util::Error("the tensor " + spec.name + " has the shape " + shape_text(t.shape) +
                         ", not " + shape_text(spec.shape));
    }
  }
  return {};
}

}  // namespace clip_dims
