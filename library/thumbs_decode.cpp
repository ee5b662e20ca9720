// Pictures for the thumbnail cache: decoding with the decoder a file name's extension
// names, the decode limit, reduction to a size, 8-bit RGB, and JPEG output.
#include <vips/vips.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "library/thumbs_internal.h"
#include "library/util/atomic_file.h"
#include "library/util/unicode.h"
#include "library/util/vips.h"

namespace thumbs {

std::pair<uint32_t, uint32_t> fit_size(uint32_t width, uint32_t height, uint32_t side) {
  if (std::max(width, height) <= side) return {width, height};
  double ratio = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
  auto scaled = [&](uint32_t v) {
    return static_cast<uint32_t>(std::max(1.0, std::round(static_cast<double>(v) * ratio)));
  };
  return {scaled(width), scaled(height)};
}

namespace detail {

namespace {

using util::vips::ImagePtr;
using Unref = util::vips::GObjectUnref;

util::Error decode_error(const fs::path& file, std::string_view fallback) {
  return util::Error(util::vips::reason(fallback)).context(fmt::format("decode {}", file.string()));
}

// Runs a loader by name, outside libvips' operation cache, reading the header only;
// `scale` asks a loader that can for the picture drawn or decoded at that scale.
util::Result<ImagePtr> load_header(const char* loader, const fs::path& file,
                                   std::optional<double> scale = std::nullopt) {
  std::unique_ptr<VipsOperation, Unref> op(vips_operation_new(loader));
  if (!op) return decode_error(file, fmt::format("no decoder {}", loader));
  // Sequential access lets the loader stream rows from top to bottom instead of holding the whole
  // picture, so the returned image suits a single pass over its pixels.
  g_object_set(op.get(), "filename", file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (scale) g_object_set(op.get(), "scale", *scale, nullptr);
  if (vips_object_build(VIPS_OBJECT(op.get())) != 0) {
    // A build that fails part-way may already have made outputs that hold references, so they are
    // released before the operation itself is dropped.
    vips_object_unref_outputs(VIPS_OBJECT(op.get()));
    return decode_error(file, "the picture could not be read");
  }
  VipsImage* out = nullptr;
  // g_object_get takes a reference of its own; once the operation's outputs are released, that one
  // is left for the ImagePtr to own.
  g_object_get(op.get(), "out", &out, nullptr);
  vips_object_unref_outputs(VIPS_OBJECT(op.get()));
  if (!out) return decode_error(file, "the picture could not be read");
  return ImagePtr(out);
}

// The loader that libvips itself would pick for the file, by its content.
std::string sniffed_loader(const fs::path& file) {
  // libvips answers with a class name, while the loaders here are named by nickname ("jpegload"),
  // so the class is looked up to make the two comparable in decode_with.
  const char* type = vips_foreign_find_load(file.c_str());
  if (!type) {
    // An unrecognised file is no error here; clearing the libvips error buffer keeps its text out
    // of a later, unrelated message.
    vips_error_clear();
    return {};
  }
  const char* nick = vips_nickname_find(g_type_from_name(type));
  return nick ? nick : "";
}

// Vector documents are drawn at the size asked for, so their header size costs nothing.
bool is_vector(std::string_view loader) {
  return loader == "svgload" || loader == "pdfload";
}

// Loaders that decode or draw at a reduced scale themselves.
bool has_scale_option(std::string_view loader) {
  return is_vector(loader) || loader == "webpload";
}

// Keeps every band but the last, which is where alpha stands: RGBA goes from 4 bands to 3, grey
// with alpha from 2 to 1. Call it only for a picture that has alpha, or a colour band is lost.
util::Result<ImagePtr> without_alpha(ImagePtr image, const fs::path& file) {
  VipsImage* opaque = nullptr;
  if (vips_extract_band(image.get(), &opaque, 0, "n", vips_image_get_bands(image.get()) - 1,
                        nullptr) != 0)
    return decode_error(file, "the picture could not be converted");
  return ImagePtr(opaque);
}

// Keeps the first three bands of colour as 8-bit RGB: grey is repeated, alpha dropped
// without compositing, deeper samples brought down to 8 bits.
util::Result<ImagePtr> to_rgb8(ImagePtr image, const fs::path& file) {
  // 8-bit sRGB, grey and untagged multiband pictures skip the colour conversion, since their
  // samples can be used as they stand.
  VipsInterpretation kind = vips_image_guess_interpretation(image.get());
  bool plain = vips_image_get_format(image.get()) == VIPS_FORMAT_UCHAR &&
               (kind == VIPS_INTERPRETATION_sRGB || kind == VIPS_INTERPRETATION_B_W ||
                kind == VIPS_INTERPRETATION_MULTIBAND);
  if (!plain) {
    VipsImage* out = nullptr;
    if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) == 0) {
      image.reset(out);
    } else {
      vips_error_clear();
      // When no colour conversion is possible, 16-bit samples keep their high byte (0xABCD becomes
      // 0xAB). Without the shift, the final cast would clip everything above 255 to white.
      if (vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT) {
        if (vips_rshift_const1(image.get(), &out, 8, nullptr) != 0)
          return decode_error(file, "the picture could not be converted");
        image.reset(out);
      }
    }
  }
  VipsImage* out = nullptr;
  int bands = vips_image_get_bands(image.get());
  if (bands < 3) {
    VipsImage* grey = nullptr;
    if (vips_extract_band(image.get(), &grey, 0, nullptr) != 0)
      return decode_error(file, "the picture could not be converted");
    // The joined image holds its own references to its inputs, so this one can go at the end of
    // the block. The resets in this function rely on the same libvips rule.
    ImagePtr owned(grey);
    VipsImage* in[3] = {grey, grey, grey};
    if (vips_bandjoin(in, &out, 3, nullptr) != 0)
      return decode_error(file, "the picture could not be converted");
  } else if (vips_extract_band(image.get(), &out, 0, "n", 3, nullptr) != 0) {
    return decode_error(file, "the picture could not be converted");
  }
  image.reset(out);
  // Leaves 8-bit samples alone and clips other formats to 0–255, so that to_memory can count on
  // one byte per sample.
  if (vips_cast_uchar(image.get(), &out, nullptr) != 0)
    return decode_error(file, "the picture could not be converted");
  image.reset(out);
  return image;
}

// libvips works lazily: much of the decoding, reducing and converting set up earlier runs only
// when the pixels are written out here. The stop flag is therefore attached first, and a damaged
// file may fail only at this point.
util::Result<RgbImage> to_memory(VipsImage* image, const fs::path& file,
                                 const std::atomic<bool>* stop) {
  util::vips::end_at_stop(image, stop);
  size_t size = 0;
  void* data = vips_image_write_to_memory(image, &size);
  if (!data) return decode_error(file, "the picture could not be decoded");
  std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
  RgbImage picture;
  picture.width = static_cast<uint32_t>(vips_image_get_width(image));
  picture.height = static_cast<uint32_t>(vips_image_get_height(image));
  const auto* bytes = static_cast<const uint8_t*>(data);
  // After to_rgb8 the buffer holds width * height * 3 bytes, as RgbImage requires; it is copied
  // because libvips allocated it and g_free must release it.
  picture.pixels.assign(bytes, bytes + size);
  return picture;
}

// The decoder of each picture extension.
const char* loader_for_extension(const fs::path& file) {
  // Only the last extension counts, in any case: "a.b.PNG" gives ".png". A file named just ".png"
  // has no extension by the filesystem library's rule and finds no loader.
  std::string ext = util::unicode::ascii_lower(file.extension().string());
  struct Entry {
    const char* ext;
    const char* loader;
  };
  static constexpr Entry kLoaders[] = {
      {".jpg", "jpegload"},   {".jpeg", "jpegload"},  {".jfif", "jpegload"},
      {".png", "pngload"},    {".apng", "pngload"},   {".gif", "gifload"},
      {".webp", "webpload"},  {".tif", "tiffload"},   {".tiff", "tiffload"},
      {".bmp", "magickload"}, {".ico", "magickload"}, {".tga", "magickload"},
      {".dds", "magickload"}, {".hdr", "radload"},    {".exr", "openexrload"},
      {".pbm", "ppmload"},    {".pgm", "ppmload"},    {".ppm", "ppmload"},
      {".pnm", "ppmload"},    {".pam", "magickload"}, {".ff", "magickload"},
      {".qoi", "magickload"},
  };
  for (const auto& e : kLoaders)
    if (ext == e.ext) return e.loader;
  return nullptr;
}

}  // namespace

// Reads the header first, so that the size is known and the limit checked before any large decode.
// It then takes one of two routes to the reduced picture, and both end in to_rgb8 and to_memory.
// `loader` must not be null, as it is compared as text.
util::Result<RgbImage> decode_with(const char* loader, const fs::path& file, uint32_t side,
                                   const std::atomic<bool>* stop) {
  util::vips::ensure_started();
  VL_ASSIGN_OR_RETURN(ImagePtr header, load_header(loader, file));
  auto width = static_cast<uint32_t>(vips_image_get_width(header.get()));
  auto height = static_cast<uint32_t>(vips_image_get_height(header.get()));
  if (!is_vector(loader)) {
    // Counts the decoded size, not the file's: a 16-bit RGBA picture takes 4 bands * 2 bytes = 8
    // bytes per pixel.
    uint64_t bytes_per_pixel =
        static_cast<uint64_t>(std::max(1, vips_image_get_bands(header.get()))) *
        vips_format_sizeof(vips_image_get_format(header.get()));
    VL_TRY(std::move(util::vips::check_decode_limit(width, height, bytes_per_pixel))
               .context(fmt::format("decode {}", file.string())));
  }

  auto [w, h] = fit_size(width, height, side);
  bool reduce = w != width || h != height;
  bool has_alpha = vips_image_hasalpha(header.get());
  ImagePtr image;
  // vips_thumbnail picks its loader by content, not by name. Requiring the same loader keeps the
  // decode with the one whose header was measured and checked above; a PNG named ".jpg" does not
  // take this route.
  if (reduce && !has_alpha && sniffed_loader(file) == loader) {
    // From the file, so that JPEG, WebP, HEIF and vector documents decode at a
    // reduced size.
    VipsImage* out = nullptr;
    // The size is forced because fit_size has already settled both sides; libvips would otherwise
    // fit the picture again and might round differently. Rotation is off since `w` and `h` come
    // from the unrotated header, and a quarter turn would squash the picture into swapped sides.
    if (vips_thumbnail(file.c_str(), &out, static_cast<int>(w), "height", static_cast<int>(h),
                       "size", VIPS_SIZE_FORCE, "no_rotate", TRUE, nullptr) != 0)
      return decode_error(file, "the picture could not be decoded");
    image.reset(out);
  } else {
    // Alpha is dropped before any reduction, so that transparent areas keep their
    // stored colour rather than being weighted away to black.
    if (reduce && has_scale_option(loader)) {
      // A 2000 × 1000 SVG for side 512 is loaded again at 512 / 2000 = 0.256, so it is drawn small
      // at once. The loader's own rounding may miss the target by a pixel, which the forced resize
      // below evens out.
      VL_ASSIGN_OR_RETURN(header, load_header(loader, file, static_cast<double>(w) / width));
    }
    if (has_alpha) {
      VL_ASSIGN_OR_RETURN(header, without_alpha(std::move(header), file));
    }
    image = std::move(header);
    if (reduce) {
      VipsImage* out = nullptr;
      if (vips_thumbnail_image(image.get(), &out, static_cast<int>(w), "height",
                               static_cast<int>(h), "size", VIPS_SIZE_FORCE, "no_rotate", TRUE,
                               nullptr) != 0)
        return decode_error(file, "the picture could not be decoded");
      image.reset(out);
    }
  }
  // Conversion comes after the reduction, so it runs on the few pixels that are left.
  VL_ASSIGN_OR_RETURN(image, to_rgb8(std::move(image), file));
  return to_memory(image.get(), file, stop);
}

// The decoder is chosen by name alone, and a file with an unlisted extension is refused without
// being opened. ThumbCache::generate takes any error from here, unless a stop was requested, as
// its cue to try the system's thumbnailers.
util::Result<RgbImage> decode_picture(const fs::path& file, uint32_t side,
                                      const std::atomic<bool>* stop) {
  const char* loader = loader_for_extension(file);
  if (!loader)
    return util::Error("no picture decoder for this file name")
        .context(fmt::format("decode {}", file.string()));
  return decode_with(loader, file, side, stop);
}

// Gives null for every other type; check for that before passing the result to decode_with.
const char* document_loader(std::string_view mime) {
  if (mime == "application/pdf") return "pdfload";
  if (mime == "image/svg+xml" || mime == "image/svg+xml-compressed") return "svgload";
  if (mime == "image/heif" || mime == "image/heic" || mime == "image/avif" ||
      mime == "image/heif-sequence" || mime == "image/heic-sequence")
    return "heifload";
  return nullptr;
}

namespace {

// 8-bit pixels (1 to 4 bands, rows top to bottom) as a libvips picture, for writing `path`.
util::Result<ImagePtr> pixels_image(const fs::path& path, uint32_t width, uint32_t height,
                                    int bands, std::span<const uint8_t> pixels) {
  util::vips::ensure_started();
  // libvips reads the buffer by the stated size, so a mismatch is refused first: 2 × 2 with 3
  // bands needs exactly 12 bytes. Widening before the product keeps it from wrapping at 32 bits.
  if (pixels.size() != static_cast<size_t>(width) * height * static_cast<size_t>(bands))
    return util::Error("the picture's pixels do not match its size")
        .context(fmt::format("write {}", path.string()));
  // The pixels are not copied: the caller's buffer must outlive this image and whatever is derived
  // from it. Both callers finish encoding before they return.
  ImagePtr image(vips_image_new_from_memory(pixels.data(), pixels.size(), static_cast<int>(width),
                                            static_cast<int>(height), bands, VIPS_FORMAT_UCHAR));
  if (!image)
    return util::Error(util::vips::reason("no picture")).context("write " + path.string());
  VipsImage* tagged = nullptr;
  auto kind = bands >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
  // Raw memory carries no colour meaning, so a copy is tagged as sRGB or grey for the encoders. It
  // shares the pixels and keeps the untagged image alive.
  if (vips_copy(image.get(), &tagged, "interpretation", kind, nullptr) != 0)
    return util::Error(util::vips::reason("no picture")).context("write " + path.string());
  image.reset(tagged);
  return image;
}

util::Error encode_error(const fs::path& path) {
  return util::Error(util::vips::reason("the picture could not be encoded"))
      .context(fmt::format("write {}", path.string()));
}

}  // namespace

// The encoder writes to `path` itself, with no temporary name in between, unlike write_jpeg.
// `quality` counts only for JPEG and WebP.
util::Status save_pixels(const fs::path& path, const char* saver, uint32_t width, uint32_t height,
                         int bands, std::span<const uint8_t> pixels, int quality) {
  VL_ASSIGN_OR_RETURN(ImagePtr image, pixels_image(path, width, height, bands, pixels));
  const char* name = path.c_str();
  int failed;
  // Held as a string_view so that the comparisons below look at the text rather than at pointers.
  std::string_view which = saver;
  if (which == "jpegsave")
    failed = vips_jpegsave(image.get(), name, "Q", quality, "strip", TRUE, nullptr);
  else if (which == "webpsave")
    failed = vips_webpsave(image.get(), name, "Q", quality, nullptr);
  else if (which == "pngsave")
    failed = vips_pngsave(image.get(), name, nullptr);
  else if (which == "gifsave")
    failed = vips_gifsave(image.get(), name, nullptr);
  else
    return util::Error(fmt::format("no encoder {}", saver)).context("write " + path.string());
  if (failed) return encode_error(path);
  return {};
}

// Encodes wholly in memory and only then replaces the file, so a failed encode leaves whatever
// stood at `path` untouched.
util::Status write_jpeg(const RgbImage& picture, const fs::path& path, int quality) {
  VL_ASSIGN_OR_RETURN(ImagePtr image,
                      pixels_image(path, picture.width, picture.height, 3, picture.pixels));
  void* data = nullptr;
  size_t size = 0;
  // The suffix picks the encoder and carries its options: quality 75 gives ".jpg[Q=75,strip]",
  // where strip leaves metadata out.
  if (vips_image_write_to_buffer(image.get(), fmt::format(".jpg[Q={},strip]", quality).c_str(),
                                 &data, &size, nullptr) != 0)
    return encode_error(path);
  std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
  return util::replace_file(path, std::string_view(static_cast<const char*>(data), size), {},
                            util::Outlast::Crash, util::Links::NoFollow);
}

}  // namespace detail
}  // namespace thumbs
