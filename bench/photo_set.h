// The benchmark photos: 200 JPEGs of 12 to 24 megapixels, 12 PNGs and 12 WebPs,
// made once with libvips into the build folder's "bench-cache" and shared by the
// bench programs (never written into the source tree). libvips must be started first.
#pragma once

#include <vips/vips8>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace photo_set {

namespace fs = std::filesystem;

inline constexpr int kJpegs = 200;
inline constexpr int kPngs = 12;
inline constexpr int kWebps = 12;
// v2: colour photos (v1 came out grey, with an alpha band in the PNGs and WebPs).
inline constexpr const char* kVersion = "photos-v2";

// "bench-cache" next to the build folder's bench programs' folder.
inline fs::path cache_folder() {
  fs::path exe = fs::read_symlink("/proc/self/exe");
  return exe.parent_path().parent_path() / "bench-cache";
}

struct PhotoSpec {
  int width, height;
  const char* extension;
};

// A photo-like picture: smooth light falling across the frame, large soft
// shapes, and fine sensor-like grain, so that it compresses like a real photo.
inline vips::VImage make_photo(int width, int height, int seed) {
  using vips::VImage;
  std::vector<VImage> bands;
  VImage xy = VImage::xyz(width, height);
  for (int b = 0; b < 3; ++b) {
    int s = seed * 7 + b;
    VImage blobs =
        VImage::gaussnoise(width / 128 + 2, height / 128 + 2,
                           VImage::option()->set("sigma", 45.0)->set("mean", 0.0)->set("seed", s))
            .resize(128.0, VImage::option()->set("kernel", VIPS_KERNEL_LINEAR))
            .crop(0, 0, width, height);
    double ax = ((s * 37) % 11 - 5) / static_cast<double>(width) * 18.0;
    double ay = ((s * 53) % 13 - 6) / static_cast<double>(height) * 18.0;
    VImage light = xy[0] * ax + xy[1] * ay + (90.0 + 20 * b);
    VImage grain = VImage::gaussnoise(
        width, height,
        VImage::option()->set("sigma", 5.0)->set("mean", 0.0)->set("seed", s + 1000));
    bands.push_back(light + blobs + grain);
  }
  return VImage::bandjoin(bands)
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline std::vector<PhotoSpec> photo_specs() {
  const PhotoSpec jpeg_sizes[] = {
      {4000, 3000, "jpg"}, {4608, 3456, "jpg"}, {5472, 3648, "jpg"}, {6000, 4000, "jpg"}};
  std::vector<PhotoSpec> specs;
  for (int i = 0; i < kJpegs; ++i) specs.push_back(jpeg_sizes[i % 4]);
  for (int i = 0; i < kPngs; ++i) specs.push_back({4000, 3000, "png"});
  for (int i = 0; i < kWebps; ++i) specs.push_back({4000, 3000, "webp"});
  return specs;
}

// The photos in `cache`/photos-v2 ("IMG_0001.jpg", ...), made first when missing.
inline std::vector<fs::path> ensure_photos(const fs::path& cache) {
  fs::path folder = cache / kVersion;
  fs::path done = folder / ".complete";
  auto specs = photo_specs();
  std::vector<fs::path> paths;
  for (size_t i = 0; i < specs.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "IMG_%04zu.%s", i + 1, specs[i].extension);
    paths.push_back(folder / name);
  }
  if (fs::exists(done)) return paths;

  std::cerr << "bench: making " << specs.size() << " photos in " << folder << "\n";
  fs::create_directories(folder);
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < specs.size();) {
        const PhotoSpec& spec = specs[i];
        vips::VImage photo = make_photo(spec.width, spec.height, static_cast<int>(i) + 1);
        std::string ext = spec.extension;
        std::string target = paths[i].string();
        if (ext == "jpg")
          photo.jpegsave(target.c_str(), vips::VImage::option()->set("Q", 90));
        else if (ext == "png")
          photo.pngsave(target.c_str(), vips::VImage::option()->set("compression", 6));
        else
          photo.webpsave(target.c_str(), vips::VImage::option()->set("Q", 85));
      }
    });
  }
  for (auto& w : workers) w.join();
  std::ofstream(done) << specs.size() << "\n";
  return paths;
}

}  // namespace photo_set
