// The image-text model's speed and memory: a full-size CLIP ViT-B/32 with random weights,
// written once as a safetensors file and run by our encoders and by the plain-torch model of
// scripts/clip_torch.py, both on the same number of threads. The torch side is skipped when
// Debian's python3-torch is not installed.
#include <cblas.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "library/clip_model.h"
#include "library/util/process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 4;
constexpr int kRuns = 15;
constexpr const char* kPython = "/usr/bin/python3";

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "bench_clip: " << what << "\n";
  std::exit(1);
}

const char* kConfig = R"({
  "projection_dim": 512,
  "text_config": {"hidden_size": 512, "num_hidden_layers": 12, "num_attention_heads": 8,
                  "intermediate_size": 2048, "vocab_size": 49408, "max_position_embeddings": 77},
  "vision_config": {"hidden_size": 768, "num_hidden_layers": 12, "num_attention_heads": 12,
                    "intermediate_size": 3072, "image_size": 224, "patch_size": 32}
})";

// The tensors of CLIP ViT-B/32 under their usual names, with their shapes.
std::vector<std::pair<std::string, std::vector<int64_t>>> tensor_list() {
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
void write_weights(const fs::path& path) {
  auto list = tensor_list();
  nlohmann::ordered_json header;
  uint64_t offset = 0;
  for (const auto& [name, shape] : list) {
    uint64_t count = 1;
    for (auto d : shape) count *= static_cast<uint64_t>(d);
    header[name] = {{"dtype", "F32"}, {"shape", shape}, {"data_offsets", {offset, offset + count * 4}}};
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
  if (!out) fail("could not write " + path.string());
}

long status_kb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return -1;
}

template <typename F>
double median_ms(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    auto start = bench::Clock::now();
    run();
    times.push_back(bench::ms_since(start));
  }
  return bench::median(times);
}

struct Ours {
  double image_ms = 0;
  double text_ms = 0;
  double peak_mb = 0;
};

Ours run_ours(const fs::path& folder) {
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  auto clip = clip::Clip::load(folder);
  if (!clip.ok()) fail(clip.error().full());
  clip::Pixels pixels;
  pixels.side = 224;
  pixels.data.resize(3 * 224 * 224);
  uint32_t state = 12345;
  for (auto& v : pixels.data) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) / 16777216.0f * 4.0f - 2.0f;
  }
  // 8 words framed: 10 ids with the start and end ids.
  std::vector<int32_t> ids(77, 0);
  ids[0] = 49406;
  for (int i = 1; i <= 8; ++i) ids[i] = 1000 + i;
  ids[9] = 49407;

  auto check = [](const util::Result<std::vector<float>>& e) {
    if (!e.ok()) fail(e.error().full());
  };
  check(clip->embed_pixels(pixels));
  check(clip->embed_text(ids));
  Ours ours;
  ours.peak_mb = static_cast<double>(status_kb("VmHWM:")) / 1024.0;
  ours.image_ms = median_ms([&] { check(clip->embed_pixels(pixels)); });
  ours.text_ms = median_ms([&] { check(clip->embed_text(ids)); });
  return ours;
}

// The torch side's "image_ms"/"text_ms" lines, or nothing when torch is missing.
std::map<std::string, double> run_torch(const fs::path& folder) {
  util::process::Options probe;
  probe.program = kPython;
  probe.args = {"-c", "import torch"};
  auto has_torch = util::process::run(probe, std::chrono::minutes(2));
  if (!has_torch.ok() || has_torch->exit_code != 0) return {};

  util::process::Options options;
  options.program = kPython;
  options.args = {std::string(VELLORAN_SOURCE_DIR) + "/scripts/clip_torch.py", "bench",
                  folder.string(), std::to_string(kThreads), std::to_string(kRuns)};
  auto outcome = util::process::run(options, std::chrono::minutes(20));
  if (!outcome.ok()) fail("could not run the torch model: " + outcome.error().full());
  if (outcome->exit_code != 0) fail("the torch model failed: " + outcome->err);
  std::map<std::string, double> times;
  std::istringstream lines(outcome->out);
  for (std::string line; std::getline(lines, line);)
    if (auto colon = line.find(": "); colon != std::string::npos)
      times[line.substr(0, colon)] = std::stod(line.substr(colon + 2));
  return times;
}

}  // namespace

int main() {
  bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  fs::path folder = scratch.path() / "clip-vit-b32";
  fs::create_directories(folder);
  std::ofstream(folder / "config.json") << kConfig;
  write_weights(folder / "model.safetensors");
  // The model loads its tokenizer too; the benchmark feeds ids, so the test model's small one
  // does.
  fs::copy(fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip/clip_tokenizer",
           folder / "clip_tokenizer", fs::copy_options::recursive);

  openblas_set_num_threads(kThreads);
  Ours ours = run_ours(folder);
  std::printf("clip.image_ms: %.2f\n", ours.image_ms);
  std::printf("clip.text_ms: %.2f\n", ours.text_ms);
  std::printf("clip.peak_rss_mb: %.1f\n", ours.peak_mb);
  std::fflush(stdout);

  auto torch = run_torch(folder);
  if (torch.empty()) {
    std::cerr << "bench_clip: python3-torch is not installed; the torch comparison is skipped\n";
    return 0;
  }
  std::printf("clip.torch_image_ms: %.2f\n", torch["image_ms"]);
  std::printf("clip.torch_text_ms: %.2f\n", torch["text_ms"]);
  std::printf("clip.image_vs_torch: %.2f\n", torch["image_ms"] / ours.image_ms);
  std::printf("clip.text_vs_torch: %.2f\n", torch["text_ms"] / ours.text_ms);
  return 0;
}
