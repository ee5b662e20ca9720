// Thumbnail speed: ThumbCache::generate over the benchmark photos, one after another,
// against the `vipsthumbnail` command making the same thumbnails (longest side 512,
// JPEG quality 75, metadata stripped) with many files in one call (a batch of 28),
// as it is normally run.
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/photo_set.h"
#include "library/thumbs.h"
#include "library/util/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr size_t kBatch = 28;

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "bench_thumbs: " << what << "\n";
  std::exit(1);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(const fs::path& program, std::vector<std::string> args) {
  util::process::Options options;
  options.program = program;
  options.args = std::move(args);
  auto outcome = util::process::run(options, std::chrono::hours(1));
  if (!outcome.ok()) fail("could not run " + program.string() + ": " + outcome.error().full());
  if (outcome->exit_code != 0) fail(program.string() + " failed: " + outcome->err);
}

double ours(const std::vector<fs::path>& photos, const fs::path& work) {
  thumbs::ThumbCache cache{work / "ours", {}};
  fs::remove_all(cache.dir);
  auto start = Clock::now();
  for (const auto& photo : photos) {
    auto thumb = cache.generate(photo);
    if (!thumb.ok()) fail("no thumbnail: " + thumb.error().full());
    if (std::max(thumb->width, thumb->height) != thumbs::kThumbSide)
      fail("unexpected thumbnail size for " + photo.string());
  }
  return seconds_since(start);
}

double theirs(const std::vector<fs::path>& photos, const fs::path& work) {
  fs::path out = work / "vipsthumbnail";
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> args = {"-s", std::to_string(thumbs::kThumbSide), "-o",
                                   (out / "%s.jpg[Q=75,strip]").string()};
  for (const auto& photo : photos) args.push_back(photo.string());
  auto start = Clock::now();
  run("/usr/bin/vipsthumbnail", std::move(args));
  double took = seconds_since(start);
  if (static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())) !=
      photos.size())
    fail("vipsthumbnail did not make every thumbnail");
  return took;
}

}  // namespace

int main(int, char** argv) {
  if (VIPS_INIT(argv[0]) != 0) fail("libvips did not start");
  fs::path cache = photo_set::cache_folder();
  std::vector<fs::path> photos = photo_set::ensure_photos(cache);
  fs::path work = cache / "thumbs-work";
  fs::create_directories(work);
  // Both sides read the photos from the page cache.
  run("/bin/sh", {"-c", "cat \"$0\"/IMG_* >/dev/null", photos.front().parent_path().string()});

  // The photos go in batches, each timed for both sides one right after the other
  // and kept at its best of three rounds, so that both see the same load on the machine.
  double total_ours = 0, total_theirs = 0;
  for (size_t from = 0; from < photos.size(); from += kBatch) {
    std::vector<fs::path> batch(
        photos.begin() + static_cast<std::ptrdiff_t>(from),
        photos.begin() + static_cast<std::ptrdiff_t>(std::min(photos.size(), from + kBatch)));
    double best_ours = 1e9, best_theirs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      best_theirs = std::min(best_theirs, theirs(batch, work));
      best_ours = std::min(best_ours, ours(batch, work));
    }
    total_ours += best_ours;
    total_theirs += best_theirs;
  }
  fs::remove_all(work);

  double n = static_cast<double>(photos.size());
  std::printf("thumbs.vs_vipsthumbnail: %.2f\n", total_theirs / total_ours);
  std::printf("thumbs.photos: %zu\n", photos.size());
  std::printf("thumbs.ours_per_s: %.1f\n", n / total_ours);
  std::printf("thumbs.vipsthumbnail_per_s: %.1f\n", n / total_theirs);
  return 0;
}
