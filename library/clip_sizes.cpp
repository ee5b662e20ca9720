/*
 * Turns the text of a model's config.json into a checked Config. read_config loads the file and
 * passes its text to parse_config, which finds the two tower objects, has read_tower fill the
 * fields they share, then reads the fields particular to each. Every integer goes through
 * read_int, so a returned Config holds positive, bounded sizes. The first failure ends the parse
 * and no partly filled Config gets out.
 */
#include "library/clip_sizes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace clip {

namespace {

using nlohmann::json;

// Upper bounds that no CLIP model comes near; they keep a damaged config from asking for
// absurd amounts of memory before the weights are checked against it.
constexpr int kMaxWidth = 16384;
constexpr int kMaxLayers = 256;
constexpr int kMaxVocab = 1 << 22;
constexpr int kMaxContext = 4096;
constexpr int kMaxImageSide = 4096;

// `section` only labels the errors; the lookup is in `object` alone. A value of another JSON type,
// such as 512.0 or "512", is reported as missing.
util::Result<int> read_int(const json& object, const char* section, const char* key, int max) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer())
    return util::Error(fmt::format("{}.{} is missing", section, key));
  // Held in 64 bits until the range is checked: narrowed to int first, 4294967808 would pass as
  // 512.
  auto value = it->get<int64_t>();
  if (value <= 0 || value > max)
    return util::Error(fmt::format("{}.{} is out of range: {}", section, key, value));
  return static_cast<int>(value);
}

// Writes straight into `tower`, so after an error the fields read before it are already set;
// parse_config then drops the whole Config.
util::Status read_tower(const json& object, const char* section, TowerConfig& tower) {
  VL_ASSIGN_OR_RETURN(tower.hidden, read_int(object, section, "hidden_size", kMaxWidth));
  VL_ASSIGN_OR_RETURN(tower.layers, read_int(object, section, "num_hidden_layers", kMaxLayers));
  VL_ASSIGN_OR_RETURN(tower.heads, read_int(object, section, "num_attention_heads", kMaxWidth));
  VL_ASSIGN_OR_RETURN(tower.intermediate,
                      read_int(object, section, "intermediate_size", kMaxWidth * 8));
  // read_int has made `heads` at least 1, so the remainder is defined. A width of 512 passes with
  // 8 heads (64 each) and fails with 7 (1 left over).
  if (tower.hidden % tower.heads != 0)
    return util::Error(fmt::format("{}.num_attention_heads does not divide hidden_size", section));
  // Optional: without the key, the default in TowerConfig stays.
  if (auto it = object.find("layer_norm_eps"); it != object.end()) {
    if (!it->is_number() || it->get<double>() <= 0 || it->get<double>() > 1)
      return util::Error(fmt::format("{}.layer_norm_eps is out of range", section));
    tower.layer_norm_eps = it->get<float>();
  }
  if (auto it = object.find("hidden_act"); it != object.end() && *it != "quick_gelu")
    return util::Error(fmt::format("{}.hidden_act is not quick_gelu", section));
  return {};
}

// The result points into `root`, which must outlive it. An absent key and a value that is not an
// object both give null.
const json* section(const json& root, const char* key) {
  auto it = root.find(key);
  return it != root.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

util::Result<Config> parse_config(std::string_view text) {
  // With exceptions off, a syntax error yields a discarded value, which is not an object either,
  // so the next check covers both cases.
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return util::Error("config.json is not a JSON object");
  const json* text_section = section(root, "text_config");
  const json* vision_section = section(root, "vision_config");
  if (!text_section) return util::Error("text_config is missing");
  if (!vision_section) return util::Error("vision_config is missing");

  Config config;
  VL_TRY(read_tower(*text_section, "text_config", config.text));
  VL_ASSIGN_OR_RETURN(config.text.vocab,
                      read_int(*text_section, "text_config", "vocab_size", kMaxVocab));
  VL_ASSIGN_OR_RETURN(config.text.context, read_int(*text_section, "text_config",
                                                    "max_position_embeddings", kMaxContext));
  VL_TRY(read_tower(*vision_section, "vision_config", config.vision));
  VL_ASSIGN_OR_RETURN(config.vision.image_size,
                      read_int(*vision_section, "vision_config", "image_size", kMaxImageSide));
  VL_ASSIGN_OR_RETURN(config.vision.patch_size,
                      read_int(*vision_section, "vision_config", "patch_size", kMaxImageSide));
  // 224 with patches of 32 gives 7 patches a side. A patch larger than the picture fails here too,
  // as 224 % 256 leaves 224.
  if (config.vision.image_size % config.vision.patch_size != 0)
    return util::Error("vision_config.patch_size does not divide image_size");
  // The projection width sits at the top in current configs, inside the towers in older ones.
  if (root.contains("projection_dim")) {
    // A top-level value that is present but bad is an error; it does not fall back to the tower's.
    VL_ASSIGN_OR_RETURN(config.projection_dim, read_int(root, "config", "projection_dim", kMaxWidth));
  } else {
    VL_ASSIGN_OR_RETURN(config.projection_dim,
                        read_int(*text_section, "text_config", "projection_dim", kMaxWidth));
  }
  return config;
}

util::Result<Config> read_config(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return util::errno_error("open", errno).context(fmt::format("reading {}", file.string()));
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad())
    return util::errno_error("read", errno).context(fmt::format("reading {}", file.string()));
  // parse_config sees only text, so the path joins its errors here.
  return parse_config(text).context(fmt::format("reading {}", file.string()));
}

}  // namespace clip
