// Import speed: importing real-size photos into an empty library (hash, copy,
// insert, thumbnail) against the shell tools doing the same work on every core at
// once and one file at a time, and hashing a 2 GiB file against sha256sum, with the
// memory it takes.
//
// The photos (bench/photo_set.h) are made once with libvips into the build
// folder's "bench-cache" (never into the source tree) and reused by later runs.
#include <fcntl.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/photo_set.h"
#include "library/ingest.h"
#include "library/store.h"
#include "library/thumbs.h"
#include "library/util/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kThumbSize = thumbs::kThumbSide;
constexpr uint64_t kHashFileBytes = uint64_t{2} << 30;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "bench_import: " << what << "\n";
  std::exit(1);
}

// Runs a bash script with positional arguments; the seconds it took.
double run_script(const std::string& script, const std::vector<std::string>& args) {
  util::process::Options options;
  options.program = "/bin/bash";
  options.args = {"-c", script, "bench"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = std::vector<std::string>{"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
  auto start = Clock::now();
  auto outcome = util::process::run(options, std::chrono::hours(2));
  double took = seconds_since(start);
  if (!outcome.ok()) fail("could not run the shell: " + outcome.error().full());
  if (outcome->exit_code != 0) fail("the shell pipeline failed: " + outcome->err);
  return took;
}

// --- Hashing -------------------------------------------------------------------

long status_kb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return -1;
}
long peak_rss_kb() {
  return status_kb("VmHWM:");
}
long rss_kb() {
  return status_kb("VmRSS:");
}

void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes pseudo-random bytes (every block allocated, nothing compressible).
void write_random_file(const fs::path& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint64_t> block((size_t{4} << 20) / sizeof(uint64_t));
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (uint64_t written = 0; written < size;) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(size - written, block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
  if (!out) fail("could not write " + path.string());
}

void bench_hash(const fs::path& cache) {
  fs::path file = cache / "hash-2g.bin";
  write_random_file(file, kHashFileBytes);
  run_script("sha256sum \"$1\" >/dev/null", {file.string()});  // both read from the page cache

  double ours = 1e9, theirs = 1e9;
  long peak_kb = 0, growth_kb = 0;
  for (int round = 0; round < 3; ++round) {
    reset_peak_rss();
    long before_kb = rss_kb();
    auto start = Clock::now();
    auto digest = ingest::sha256_file(file);
    ours = std::min(ours, seconds_since(start));
    if (!digest.ok() || digest->size != kHashFileBytes) fail("hashing failed");
    peak_kb = std::max(peak_kb, peak_rss_kb());
    growth_kb = std::max(growth_kb, peak_rss_kb() - before_kb);
    theirs = std::min(theirs, run_script("sha256sum \"$1\" >/dev/null", {file.string()}));
  }
  fs::remove(file);
  double mib = static_cast<double>(kHashFileBytes) / (1 << 20);
  std::printf("hash.vs_sha256sum: %.2f\n", theirs / ours);
  std::printf("hash.peak_rss_mb: %.1f\n", static_cast<double>(peak_kb) / 1024.0);
  std::printf("hash.rss_growth_mb: %.1f\n", static_cast<double>(growth_kb) / 1024.0);
  std::printf("hash.ours_mib_s: %.0f\n", mib / ours);
  std::printf("hash.sha256sum_mib_s: %.0f\n", mib / theirs);
  std::fflush(stdout);
}

// --- Import --------------------------------------------------------------------

// The import's parts as the application runs them: each part staged (hashed, copied,
// checked, named and thumbnailed) by several workers, its rows written on one thread
// while the next part is staged.
constexpr size_t kFilesPerWorker = 2;
constexpr size_t kMaxImportWorkers = 8;

double import_ours(const std::vector<fs::path>& files, const fs::path& work) {
  fs::path root = work / "library";
  fs::path thumbs = work / "thumbs-ours";
  fs::remove_all(root);
  fs::remove_all(thumbs);
  fs::create_directories(thumbs);
  thumbs::ThumbCache cache{thumbs, {}};

  auto start = Clock::now();
  auto store = store::Store::create(root);
  if (!store.ok()) fail("could not create the library: " + store.error().full());

  std::unordered_set<std::string> known = store->library()->known_hashes();
  size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxImportWorkers);
  size_t part_size = workers * kFilesPerWorker;
  std::atomic<int> thumbs_made{0};
  auto thumbnail = [&](const fs::path& at, const records::NewItem& item) {
    auto thumb = cache.generate(at / "items" / *item.filePath);
    if (thumb.ok())
      ++thumbs_made;
    else
      std::cerr << "bench_import: no thumbnail: " << thumb.error().full() << "\n";
  };
  auto stage_part = [&](size_t begin) {
    size_t n = std::min(part_size, files.size() - begin);
    return ingest::stage_files(root, std::span(files).subspan(begin, n), known, workers, {},
                               thumbnail);
  };

  size_t inserted = 0;
  std::future<std::vector<ingest::StagedOutcome>> next =
      std::async(std::launch::async, stage_part, 0);
  for (size_t begin = 0; begin < files.size(); begin += part_size) {
    std::vector<ingest::StagedOutcome> part = next.get();
    if (begin + part_size < files.size())
      next = std::async(std::launch::async, stage_part, begin + part_size);
    for (auto& outcome : part) {
      if (auto* failure = std::get_if<ingest::AddFailure>(&outcome))
        fail("import failed: " + failure->error.full());
      auto* item = std::get_if<records::NewItem>(&outcome);
      if (!item) continue;
      auto status = store->insert_item(*item, std::nullopt);
      if (!status.ok()) fail("insert failed: " + status.error().full());
      ingest::settle_file(root, *item);
      ++inserted;
    }
  }
  double took = seconds_since(start);
  if (inserted != files.size() || thumbs_made != static_cast<int>(files.size()))
    fail("not every photo was imported");
  return took;
}

double import_pipeline(const fs::path& source, const fs::path& work) {
  fs::path copies = work / "copies-pipeline";
  fs::path thumbs = work / "thumbs-pipeline";
  fs::remove_all(copies);
  fs::remove_all(thumbs);
  fs::create_directories(copies);
  fs::create_directories(thumbs);
  return run_script(
      "for f in \"$1\"/IMG_*; do sha256sum \"$f\" >/dev/null && cp \"$f\" \"$2\"/ && "
      "vipsthumbnail \"$f\" -s " +
          std::to_string(kThumbSize) + " -o \"$3\"/%s.jpg || exit 1; done",
      {source.string(), copies.string(), thumbs.string()});
}

// The same work by the shell tools, one process per file on every core at once.
double import_parallel_pipeline(const fs::path& source, const fs::path& work) {
  fs::path copies = work / "copies-parallel";
  fs::path thumbs = work / "thumbs-parallel";
  fs::remove_all(copies);
  fs::remove_all(thumbs);
  fs::create_directories(copies);
  fs::create_directories(thumbs);
  // xargs appends each photo after the two folders: "$1" copies, "$2" thumbnails, "$3" the photo.
  return run_script(R"sh(printf '%s\0' "$1"/IMG_* | xargs -0 -P "$(nproc)" -n 1 sh -c )sh"
                    R"sh('sha256sum "$3" >/dev/null && cp "$3" "$1"/ && vipsthumbnail "$3" -s )sh" +
                        std::to_string(kThumbSize) + R"sh( -o "$2"/%s.jpg' sh "$2" "$3")sh",
                    {source.string(), copies.string(), thumbs.string()});
}

void bench_import(const fs::path& cache) {
  std::vector<fs::path> photos = photo_set::ensure_photos(cache);
  uint64_t bytes = 0;
  for (const auto& p : photos) bytes += fs::file_size(p);
  fs::path work = cache / "import-work";
  fs::create_directories(work);
  // Both sides read the photos from the page cache.
  run_script("cat \"$1\"/IMG_* >/dev/null", {photos.front().parent_path().string()});

  double pipeline = import_pipeline(photos.front().parent_path(), work);
  double parallel = import_parallel_pipeline(photos.front().parent_path(), work);
  parallel = std::min(parallel, import_parallel_pipeline(photos.front().parent_path(), work));
  double ours = import_ours(photos, work);
  ours = std::min(ours, import_ours(photos, work));
  fs::remove_all(work);

  std::printf("import.vs_parallel_pipeline: %.2f\n", parallel / ours);
  std::printf("import.vs_pipeline: %.2f\n", pipeline / ours);
  std::printf("import.photos: %zu\n", photos.size());
  std::printf("import.photo_mib: %.0f\n", static_cast<double>(bytes) / (1 << 20));
  std::printf("import.ours_seconds: %.2f\n", ours);
  std::printf("import.pipeline_seconds: %.2f\n", pipeline);
  std::printf("import.parallel_pipeline_seconds: %.2f\n", parallel);
  std::fflush(stdout);
}

}  // namespace

int main(int, char** argv) {
  fs::path cache = photo_set::cache_folder();
  fs::create_directories(cache);
  // Hashing first, while the process is still small, so its peak memory is its own.
  bench_hash(cache);
  if (VIPS_INIT(argv[0]) != 0) fail("libvips did not start");
  bench_import(cache);
  return 0;
}
