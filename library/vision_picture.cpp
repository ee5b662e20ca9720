// The picture to read: decoded from its content with libvips, reduced when large,
// flattened on white and made 8-bit grey for the text engine.
#include <vips/vips.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "library/util/vips.h"
#include "library/vision.h"
#include "library/vision_internal.h"

namespace vision::detail {

namespace {

namespace fs = std::filesystem;
using util::vips::GObjectUnref;
using util::vips::ImagePtr;

util::Error open_error(const fs::path& path) {
  return util::Error(util::vips::reason("the file is not a picture"))
      .context(fmt::format("Vision could not open {}", path.string()));
}

util::Error read_error(std::string_view fallback) {
  return util::Error(fmt::format("Vision: {}", util::vips::reason(fallback)));
}

// Transparent parts become white: text drawn on a clear background keeps its shape.
util::Result<ImagePtr> on_white(ImagePtr image) {
  if (!vips_image_hasalpha(image.get())) return image;
  double white = vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
  struct AreaUnref {
    void operator()(VipsArrayDouble* array) const { vips_area_unref(VIPS_AREA(array)); }
  };
  std::unique_ptr<VipsArrayDouble, AreaUnref> background(vips_array_double_newv(1, white));
  VipsImage* out = nullptr;
  if (vips_flatten(image.get(), &out, "background", background.get(), "max_alpha", white,
                   nullptr) != 0)
    return read_error("the picture could not be converted");
  return ImagePtr(out);
}

// One band of 8-bit grey.
util::Result<ImagePtr> to_grey8(ImagePtr image) {
  VipsImage* out = nullptr;
  if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_B_W, nullptr) == 0) {
    image.reset(out);
  } else {
    vips_error_clear();  // an unusual band layout: its first band stands for the picture
  }
  if (vips_image_get_bands(image.get()) > 1) {
    if (vips_extract_band(image.get(), &out, 0, nullptr) != 0)
      return read_error("the picture could not be converted");
    image.reset(out);
  }
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(image.get(), &out, nullptr) != 0)
      return read_error("the picture could not be converted");
    image.reset(out);
  }
  return image;
}

}  // namespace

std::pair<uint32_t, uint32_t> read_size(uint32_t width, uint32_t height) {
  double area = static_cast<double>(width) * height;
  if (area <= kMaxReadPixels) return {width, height};
  double scale = std::sqrt(kMaxReadPixels / area);
  auto scaled = [&](uint32_t v) {
    return static_cast<uint32_t>(std::max(1.0, std::floor(static_cast<double>(v) * scale)));
  };
  return {scaled(width), scaled(height)};
}

util::Result<GreyPicture> load_grey(const fs::path& path) {
  util::vips::ensure_started();
  // A source rather than a file name: libvips would take "[...]" at the end of a
  // name for load options.
  std::unique_ptr<VipsSource, GObjectUnref> source(vips_source_new_from_file(path.c_str()));
  if (!source) return open_error(path);
  ImagePtr header(
      vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!header) return open_error(path);

  auto width = static_cast<uint32_t>(vips_image_get_width(header.get()));
  auto height = static_cast<uint32_t>(vips_image_get_height(header.get()));
  uint64_t bytes_per_pixel =
      static_cast<uint64_t>(std::max(1, vips_image_get_bands(header.get()))) *
      vips_format_sizeof(vips_image_get_format(header.get()));
  if (auto limit = util::vips::check_decode_limit(width, height, bytes_per_pixel); !limit.ok())
    return util::Error(fmt::format("Vision: {}", limit.error().message()));
  header.reset();

  // A square box: the picture still fits once turned by its EXIF orientation.
  auto [w, h] = read_size(width, height);
  uint32_t box = std::max(w, h);
  VipsImage* decoded = nullptr;
  if (vips_thumbnail_source(source.get(), &decoded, static_cast<int>(box), "height",
                            static_cast<int>(box), "size", VIPS_SIZE_DOWN, nullptr) != 0)
    return read_error("the picture could not be decoded");
  ImagePtr image(decoded);

  VL_ASSIGN_OR_RETURN(image, on_white(std::move(image)));
  VL_ASSIGN_OR_RETURN(image, to_grey8(std::move(image)));

  size_t size = 0;
  void* data = vips_image_write_to_memory(image.get(), &size);
  if (!data) return read_error("the picture could not be decoded");
  std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
  GreyPicture picture;
  picture.width = static_cast<uint32_t>(vips_image_get_width(image.get()));
  picture.height = static_cast<uint32_t>(vips_image_get_height(image.get()));
  const auto* bytes = static_cast<const uint8_t*>(data);
  picture.pixels.assign(bytes, bytes + size);
  if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    return util::Error("Vision: the picture could not be converted");
  return picture;
}

}  // namespace vision::detail
