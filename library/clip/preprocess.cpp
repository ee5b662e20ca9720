#include "library/clip/preprocess.h"

#include <vips/vips.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "library/util/vips.h"

namespace clip {

namespace {

using util::vips::ImagePtr;

constexpr double kByteMax = 255.0;
// A JPEG is shrunk on load only while it keeps this many times the canvas's side.
constexpr int kShrinkMargin = 2;
// From a pixel's corner to its centre.
constexpr double kCentreShift = 0.5;

util::Error vips_error(std::string_view fallback) {
  return util::Error(util::vips::reason(fallback));
}

// The canvas: every pixel CLIP's mean colour, which normalises to 0.
Pixels mean_canvas(int side) {
  Pixels pixels;
  pixels.side = side;
  pixels.data.assign(3 * static_cast<size_t>(side) * side, 0.0f);
  return pixels;
}

// Enlarges with a bicubic whose pixel centres line up: output pixel X samples the input at
// (X + ½) / scale − ½, so the picture neither drifts nor shrinks toward a corner; edge pixels
// extend outward.
util::Result<ImagePtr> enlarge(ImagePtr image, const Placement& place, double hscale,
                               double vscale) {
  VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
  if (!bicubic) return vips_error("the picture could not be scaled");
  VipsArrayInt* area = vips_array_int_newv(4, 0, 0, place.width, place.height);
  VipsImage* out = nullptr;
  const int failed =
      vips_affine(image.get(), &out, hscale, 0.0, 0.0, vscale, "interpolate", bicubic, "oarea",
                  area, "odx", kCentreShift * hscale - kCentreShift, "ody",
                  kCentreShift * vscale - kCentreShift, "extend", VIPS_EXTEND_COPY, nullptr);
  vips_area_unref(VIPS_AREA(area));
  g_object_unref(bicubic);
  if (failed) return vips_error("the picture could not be scaled");
  return ImagePtr(out);
}

// Scales a float RGB image to its placement (bicubic) and writes it normalised onto the
// canvas. Values the cubic kernel pushes past 0…255 are clamped.
util::Result<Pixels> fit_onto_canvas(ImagePtr image, int side) {
  const int width = vips_image_get_width(image.get());
  const int height = vips_image_get_height(image.get());
  Placement place = fit_placement(width, height, side);
  const double hscale = static_cast<double>(place.width) / width;
  const double vscale = static_cast<double>(place.height) / height;
  if (hscale > 1 || vscale > 1) {
    VL_ASSIGN_OR_RETURN(image, enlarge(std::move(image), place, hscale, vscale));
  } else if (place.width != width || place.height != height) {
    VipsImage* out = nullptr;
    if (vips_resize(image.get(), &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_CUBIC,
                    nullptr) != 0)
      return vips_error("the picture could not be scaled");
    image.reset(out);
  }
  size_t size = 0;
  void* data = vips_image_write_to_memory(image.get(), &size);
  if (!data) return vips_error("the picture could not be decoded");
  std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
  // The scaler may round a side to one pixel more or less; what lies outside the placement
  // is left out, what is missing stays canvas.
  const int got_width = vips_image_get_width(image.get());
  const int got_height = vips_image_get_height(image.get());
  if (size != static_cast<size_t>(got_width) * got_height * 3 * sizeof(float))
    return util::Error("the picture could not be converted");
  const auto* values = static_cast<const float*>(data);

  Pixels pixels = mean_canvas(side);
  const int rows = std::min(place.height, got_height);
  const int cols = std::min(place.width, got_width);
  for (int c = 0; c < 3; ++c) {
    const float mean = kMean[c];
    const float inv_std = 1.0f / kStd[c];
    for (int y = 0; y < rows; ++y) {
      const float* src = values + static_cast<size_t>(y) * got_width * 3 + c;
      float* dst = &pixels.data[(static_cast<size_t>(c) * side + place.y + y) * side + place.x];
      for (int x = 0; x < cols; ++x) {
        float v = std::clamp(src[x * 3], 0.0f, static_cast<float>(kByteMax));
        dst[x] = (v / static_cast<float>(kByteMax) - mean) * inv_std;
      }
    }
  }
  return pixels;
}

util::Result<ImagePtr> to_float(ImagePtr image) {
  VipsImage* out = nullptr;
  if (vips_cast_float(image.get(), &out, nullptr) != 0)
    return vips_error("the picture could not be converted");
  return ImagePtr(out);
}

// Upright, sRGB, transparency laid over the mean colour, three bands.
util::Result<ImagePtr> to_rgb(ImagePtr image) {
  VipsImage* out = nullptr;
  if (vips_autorot(image.get(), &out, nullptr) != 0)
    return vips_error("the picture could not be turned upright");
  image.reset(out);
  if (vips_image_guess_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB ||
      vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
      return vips_error("the picture could not be converted");
    image.reset(out);
  }
  if (vips_image_hasalpha(image.get())) {
    double mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = kMean[c] * kByteMax;
    VipsArrayDouble* background = vips_array_double_new(mean, 3);
    int failed = vips_flatten(image.get(), &out, "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (failed) return vips_error("the picture could not be converted");
    image.reset(out);
  }
  const int bands = vips_image_get_bands(image.get());
  if (bands == 1) {
    VipsImage* in[3] = {image.get(), image.get(), image.get()};
    if (vips_bandjoin(in, &out, 3, nullptr) != 0)
      return vips_error("the picture could not be converted");
    image.reset(out);
  } else if (bands != 3) {
    if (vips_extract_band(image.get(), &out, 0, "n", 3, nullptr) != 0)
      return vips_error("the picture could not be converted");
    image.reset(out);
  }
  return image;
}

// A JPEG much larger than the canvas decodes at 1/2, 1/4 or 1/8 of its size, which costs a
// fraction of the time and memory; the factor leaves at least twice the pixels the scaled
// picture needs, so the bicubic reduction still does the final step.
int jpeg_shrink(VipsImage* header, const std::filesystem::path& path, int side) {
  const char* loader = vips_foreign_find_load(path.c_str());
  if (!loader) {
    vips_error_clear();
    return 1;
  }
  if (std::string_view(loader) != "VipsForeignLoadJpegFile") return 1;
  const int longest = std::max(vips_image_get_width(header), vips_image_get_height(header));
  for (int shrink : {8, 4, 2})
    if (longest >= shrink * kShrinkMargin * side) return shrink;
  return 1;
}

}  // namespace

Placement fit_placement(int width, int height, int side) {
  Placement place;
  if (width <= 0 || height <= 0 || side <= 0) return place;
  double scale = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
  place.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, side);
  place.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, side);
  place.x = (side - place.width) / 2;
  place.y = (side - place.height) / 2;
  return place;
}

util::Result<Pixels> preprocess_rgb(std::span<const uint8_t> rgb, int width, int height,
                                    int side) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
    return util::Error("the pixels do not match the picture's size");
  util::vips::ensure_started();
  ImagePtr image(vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3,
                                            VIPS_FORMAT_UCHAR));
  if (!image) return vips_error("no picture");
  VL_ASSIGN_OR_RETURN(image, to_float(std::move(image)));
  return fit_onto_canvas(std::move(image), side);
}

util::Result<Pixels> preprocess_file(const std::filesystem::path& path, int side) {
  util::vips::ensure_started();
  auto fail = [&](util::Error error) { return error.context(fmt::format("reading {}", path.string())); };
  ImagePtr image(vips_image_new_from_file(path.c_str(), nullptr));
  if (!image) return fail(vips_error("the picture could not be read"));
  if (int shrink = jpeg_shrink(image.get(), path, side); shrink > 1) {
    ImagePtr smaller(vips_image_new_from_file(path.c_str(), "shrink", shrink, nullptr));
    if (!smaller) return fail(vips_error("the picture could not be read"));
    image = std::move(smaller);
  }
  uint64_t bytes_per_pixel = static_cast<uint64_t>(std::max(1, vips_image_get_bands(image.get()))) *
                             vips_format_sizeof(vips_image_get_format(image.get()));
  if (auto fits = util::vips::check_decode_limit(
          static_cast<uint64_t>(vips_image_get_width(image.get())),
          static_cast<uint64_t>(vips_image_get_height(image.get())), bytes_per_pixel);
      !fits.ok())
    return fail(std::move(fits).error());
  auto rgb = to_rgb(std::move(image));
  if (!rgb.ok()) return fail(std::move(rgb).error());
  auto floats = to_float(std::move(*rgb));
  if (!floats.ok()) return fail(std::move(floats).error());
  auto pixels = fit_onto_canvas(std::move(*floats), side);
  if (!pixels.ok()) return fail(std::move(pixels).error());
  return pixels;
}

}  // namespace clip
