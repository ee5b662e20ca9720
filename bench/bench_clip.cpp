// The image-text model's speed and memory: a full-size CLIP ViT-B/32 with random weights,
// written once as a safetensors file and run by our encoders and by the plain-torch model of
// scripts/clip_torch.py, both on the same number of cores. Torch is run under several thread
// set-ups (its own threads × its BLAS's threads, spinning or passive waiting) and its fastest
// figure is the one compared; the set-up used is printed. The torch side is skipped when
// Debian's python3-torch is not installed.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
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

#include "bench/random_clip.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "library/clip/clip.h"
#include "library/util/process.h"
#include "library/util/sonames.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 4;
constexpr int kRuns = 15;
constexpr const char* kPython = "/usr/bin/python3";

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "bench_clip: " << what << "\n";
  std::exit(1);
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

// OpenBLAS's threads, where the system's BLAS is OpenBLAS: as many as the model's own. Looked up
// in the library the model loads (OpenBLAS's libblas.so.3 brings it along), as the other BLAS
// libraries have no such call; kept loaded, so that the model's load finds it set.
void set_blas_threads(int threads) {
  using SetThreads = void (*)(int);
  void* library = dlopen(util::soname::kBlas, RTLD_NOW | RTLD_LOCAL);
  auto set =
      library ? reinterpret_cast<SetThreads>(dlsym(library, "openblas_set_num_threads")) : nullptr;
  if (!set) {
    std::cerr << "bench_clip: the system's " << util::soname::kBlas
              << " is not OpenBLAS; its thread count is left as it is\n";
    return;
  }
  set(threads);
}

Ours run_ours(const fs::path& folder) {
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  auto clip = clip::Clip::load(folder);
  if (!clip.ok()) fail(clip.error().full());
  clip->set_threads(kThreads);  // the model's own threads; OpenBLAS's only without AVX2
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

// One way of running torch on the bench's cores: its own (intra-op) threads, the BLAS
// library's threads, and whether idle OpenMP threads sleep (passive) or spin.
struct TorchSetup {
  int intra;
  int blas;
  bool passive;
};

// The set-ups tried; the fastest of each measure is torch's figure. Torch's intra-op threads
// and its BLAS's threads otherwise both start one per core on the same cores.
constexpr TorchSetup kTorchSetups[] = {
    {1, kThreads, false},
    {kThreads, 1, false},
    {kThreads, kThreads, true},
    {kThreads, 1, true},
};

std::string describe(const TorchSetup& setup) {
  return std::to_string(setup.intra) + " intra-op × " + std::to_string(setup.blas) + " BLAS" +
         (setup.passive ? ", passive waiting" : "");
}

// This process's environment with the set-up's thread variables in place.
std::vector<std::string> environment_for(const TorchSetup& setup) {
  static constexpr std::string_view kSet[] = {"OMP_NUM_THREADS=", "OPENBLAS_NUM_THREADS=",
                                              "OMP_WAIT_POLICY=", "GOTO_NUM_THREADS="};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (auto name : kSet) replaced = replaced || entry.starts_with(name);
    if (!replaced) env.emplace_back(entry);
  }
  env.push_back("OMP_NUM_THREADS=" + std::to_string(setup.intra));
  env.push_back("OPENBLAS_NUM_THREADS=" + std::to_string(setup.blas));
  env.push_back("GOTO_NUM_THREADS=" + std::to_string(setup.blas));
  env.push_back(std::string("OMP_WAIT_POLICY=") + (setup.passive ? "PASSIVE" : "ACTIVE"));
  return env;
}

bool has_torch() {
  util::process::Options probe;
  probe.program = kPython;
  probe.args = {"-c", "import torch"};
  auto outcome = util::process::run(probe, std::chrono::minutes(2));
  return outcome.ok() && outcome->exit_code == 0;
}

// The torch side's "image_ms"/"text_ms" lines under one set-up.
std::map<std::string, double> run_torch(const fs::path& folder, const TorchSetup& setup) {
  util::process::Options options;
  options.program = kPython;
  options.args = {std::string(VELLORAN_SOURCE_DIR) + "/scripts/clip_torch.py", "bench",
                  folder.string(), std::to_string(setup.intra), std::to_string(kRuns)};
  options.env = environment_for(setup);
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

// The machine's load average over the last minute (other work shares the cores).
double load_1min() {
  std::ifstream loadavg("/proc/loadavg");
  double load = -1;
  loadavg >> load;
  return load;
}

}  // namespace

int main() {
  bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  fs::path folder = scratch.path() / "clip-vit-b32";
  fs::create_directories(folder);
  if (!bench::write_random_clip(folder, VELLORAN_SOURCE_DIR)) fail("could not write the model");

  set_blas_threads(kThreads);
  Ours ours = run_ours(folder);
  std::printf("clip.image_ms: %.2f\n", ours.image_ms);
  std::printf("clip.text_ms: %.2f\n", ours.text_ms);
  std::printf("clip.peak_rss_mb: %.1f\n", ours.peak_mb);
  std::printf("clip.load_1min_before: %.2f\n", load_1min());
  std::fflush(stdout);

  if (!has_torch()) {
    std::cerr << "bench_clip: python3-torch is not installed; the torch comparison is skipped\n";
    return 0;
  }
  // Torch at its best: each measure's fastest set-up.
  struct Best {
    double ms = 0;
    const TorchSetup* setup = nullptr;
  } image, text;
  for (const TorchSetup& setup : kTorchSetups) {
    auto times = run_torch(folder, setup);
    std::fprintf(stderr, "bench_clip: torch with %s: picture %.2f ms, text %.2f ms\n",
                 describe(setup).c_str(), times["image_ms"], times["text_ms"]);
    if (!image.setup || times["image_ms"] < image.ms) image = {times["image_ms"], &setup};
    if (!text.setup || times["text_ms"] < text.ms) text = {times["text_ms"], &setup};
  }
  std::fprintf(stderr, "bench_clip: torch's fastest: pictures with %s, texts with %s\n",
               describe(*image.setup).c_str(), describe(*text.setup).c_str());
  // The machine is shared: ours is measured again after torch, and its faster run is kept, so
  // that a load that fell while torch ran does not favour torch.
  Ours again = run_ours(folder);
  ours.image_ms = std::min(ours.image_ms, again.image_ms);
  ours.text_ms = std::min(ours.text_ms, again.text_ms);
  std::printf("clip.image_ms_best: %.2f\n", ours.image_ms);
  std::printf("clip.text_ms_best: %.2f\n", ours.text_ms);
  std::printf("clip.torch_image_ms: %.2f\n", image.ms);
  std::printf("clip.torch_image_intra_threads: %d\n", image.setup->intra);
  std::printf("clip.torch_image_blas_threads: %d\n", image.setup->blas);
  std::printf("clip.torch_text_ms: %.2f\n", text.ms);
  std::printf("clip.torch_text_intra_threads: %d\n", text.setup->intra);
  std::printf("clip.torch_text_blas_threads: %d\n", text.setup->blas);
  std::printf("clip.image_vs_torch: %.2f\n", image.ms / ours.image_ms);
  std::printf("clip.text_vs_torch: %.2f\n", text.ms / ours.text_ms);
  std::printf("clip.load_1min: %.2f\n", load_1min());
  return 0;
}
