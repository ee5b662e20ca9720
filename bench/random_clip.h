// A full-size CLIP ViT-B/32 with pseudo-random weights, written as a model folder that
// `clip::Clip::load` opens: config.json, model.safetensors (float32, about 600 MB) and the test
// model's small tokenizer (the benchmarks feed few words).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/clip/files.h"

namespace bench {

namespace fs = std::filesystem;

inline const char* kConfig = R"({
  "projection_dim": 512,
  "text_config": {"hidden_size": 512, "num_hidden_layers": 12, "num_attention_heads": 8,
                  "intermediate_size": 2048, "vocab_size": 49408, "max_position_embeddings": 77},
  "vision_config": {"hidden_size": 768, "num_hidden_layers": 12, "num_attention_heads": 12,
                    "intermediate_size": 3072, "image_size": 224, "patch_size": 32}
})";

// The tensors of CLIP ViT-B/32 under their usual names, with their shapes.
inline std::vector<std::pair<std::string, std::vector<int64_t>>> tensor_list() {
  std::vector<std::pair<std::string, std::vector<int64_t>>> list;
  auto tower = [&](const std::string& prefix, int64_t w, int64_t mlp) {
    for (int i = 0; i < 12; ++i) {
      std::string layer = prefix + ".encoder.layers." + std::to_string(i);
      for (const char* p : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
        list.push_back({layer + ".self_attn." + p + ".weight", {w, w}});
        list.push_back({layer + ".self_attn." + p + ".bias", {w}});
      }
      for (const char* n : {".layer_norm1", ".layer_norm2"}) {
        list.push_back({layer + n + ".weight", {w}});
        list.push_back({layer + n + ".bias", {w}});
      }
      list.push_back({layer + ".mlp.fc1.weight", {mlp, w}});
      list.push_back({layer + ".mlp.fc1.bias", {mlp}});
      list.push_back({layer + ".mlp.fc2.weight", {w, mlp}});
      list.push_back({layer + ".mlp.fc2.bias", {w}});
    }
  };
  list.push_back({"text_model.embeddings.token_embedding.weight", {49408, 512}});
  list.push_back({"text_model.embeddings.position_embedding.weight", {77, 512}});
  tower("text_model", 512, 2048);
  list.push_back({"text_model.final_layer_norm.weight", {512}});
  list.push_back({"text_model.final_layer_norm.bias", {512}});
  list.push_back({"text_projection.weight", {512, 512}});
  list.push_back({"vision_model.embeddings.class_embedding", {768}});
  list.push_back({"vision_model.embeddings.patch_embedding.weight", {768, 3, 32, 32}});
  list.push_back({"vision_model.embeddings.position_embedding.weight", {50, 768}});
  list.push_back({"vision_model.pre_layrnorm.weight", {768}});
  list.push_back({"vision_model.pre_layrnorm.bias", {768}});
  tower("vision_model", 768, 3072);
  list.push_back({"vision_model.post_layernorm.weight", {768}});
  list.push_back({"vision_model.post_layernorm.bias", {768}});
  list.push_back({"visual_projection.weight", {512, 768}});
  return list;
}

// Writes the weights as float32, tensor by tensor through one small buffer: layer-norm
// weights 1, everything else small pseudo-random values.
inline bool write_weights(const fs::path& path) {
  auto list = tensor_list();
  nlohmann::ordered_json header;
  uint64_t offset = 0;
  for (const auto& [name, shape] : list) {
    uint64_t count = 1;
    for (auto d : shape) count *= static_cast<uint64_t>(d);
    header[name] = {
        {"dtype", "F32"}, {"shape", shape}, {"data_offsets", {offset, offset + count * 4}}};
    offset += count * 4;
  }
  std::string text = header.dump();
  text.append((8 - text.size() % 8) % 8, ' ');
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint64_t length = text.size();
  out.write(reinterpret_cast<const char*>(&length), 8);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  uint32_t state = 0x9e3779b9u;
  std::vector<float> buffer(1 << 16);
  for (const auto& [name, shape] : list) {
    uint64_t count = 1;
    for (auto d : shape) count *= static_cast<uint64_t>(d);
    bool ones = name.ends_with("norm.weight") || name.ends_with("norm1.weight") ||
                name.ends_with("norm2.weight") || name.ends_with("layrnorm.weight");
    for (uint64_t done = 0; done < count;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count - done));
      for (size_t i = 0; i < n; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        buffer[i] = ones ? 1.0f : (static_cast<float>(state) / 4294967296.0f - 0.5f) * 0.08f;
      }
      out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n * 4));
      done += n;
    }
  }
  return static_cast<bool>(out);
}

// Appends `fill` to the file until it is `size` bytes long; false when it could not.
inline bool pad_file(const fs::path& file, uint64_t size, char fill) {
  std::error_code error;
  const uint64_t now = fs::file_size(file, error);
  if (error || now > size) return false;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << std::string(size - now, fill);
  return static_cast<bool>(out);
}

// Writes the model folder; false when a file could not be written.
inline bool write_random_clip(const fs::path& folder, const fs::path& source_dir) {
  std::error_code error;
  fs::create_directories(folder, error);
  std::ofstream(folder / "config.json") << kConfig;
  if (!write_weights(folder / "model.safetensors")) return false;
  fs::copy(source_dir / "tests/library/fixtures/tiny-clip/clip_tokenizer",
           folder / "clip_tokenizer",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) return false;
  // The tokenizer files padded to the default source's sizes, so that the folder counts as
  // installed from it.
  for (const clip::ModelFile& file : clip::files_of(clip::kDefaultSource)) {
    if (!file.size) continue;
    if (file.path == clip::kVocabPath && !pad_file(folder / file.path, *file.size, ' ')) return false;
    if (file.path == clip::kMergesPath && !pad_file(folder / file.path, *file.size, '\n'))
      return false;
  }
  return true;
}

}  // namespace bench
