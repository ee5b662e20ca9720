// Site icons: finding one among a page's candidates, normalising it, storing it once.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "library/enrich.h"
#include "library/ingest.h"
#include "library/util/file_offsets.h"
#include "library/util/vips.h"

namespace enrich {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxCandidates = 6;
constexpr int kMinSide = 8;
constexpr int kMaxSide = 128;
// No site icon is larger than this on a side; a few bytes of GIF can declare a canvas of
// thousands of pixels that would be decoded in full before being shrunk (the largest icons
// sites offer, for home screens, are 512 or 1024 pixels).
constexpr int kMaxDecodedSide = 1024;

void vips_start() { util::vips::ensure_started(); }

util::Error system_error(int err) {
  return util::Error(std::strerror(err), err);
}

// Creates `path` exclusively and writes the bytes; a failed write removes it again.
// EEXIST is returned untouched so the caller can tell "already there".
int write_exclusive(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && !err) err = errno;
  if (err) ::unlink(path.c_str());
  return err;
}

// The libvips loader made for a format recognised by its leading bytes; nothing for a
// format without one. The bytes come from the web: vips' own sniffing would also hand
// them to the SVG, PDF or ImageMagick loaders, whatever the server called them.
const char* icon_loader(std::string_view bytes) {
  auto format = ingest::sniff_image_format(ingest::as_bytes(bytes));
  if (!format) return nullptr;
  switch (*format) {
    case ingest::ImageFormat::Png:
      return "pngload_buffer";
    case ingest::ImageFormat::Jpeg:
      return "jpegload_buffer";
    case ingest::ImageFormat::Gif:
      return "gifload_buffer";
    case ingest::ImageFormat::WebP:
      return "webpload_buffer";
    case ingest::ImageFormat::Tiff:
      return "tiffload_buffer";
    case ingest::ImageFormat::Avif:
      return "heifload_buffer";
    // libvips reads these two through ImageMagick, told the format from the same bytes.
    case ingest::ImageFormat::Bmp:
    case ingest::ImageFormat::Ico:
      return "magickload_buffer";
    default:
      return nullptr;
  }
}

// Decodes `bytes` with exactly `loader`, reading rows as they are needed; null when it fails.
// The image borrows the bytes: the caller keeps them alive while it is used.
util::vips::ImagePtr load_icon(const char* loader, std::string_view bytes) {
  std::unique_ptr<VipsOperation, util::vips::GObjectUnref> op(vips_operation_new(loader));
  if (!op) return nullptr;
  VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
  g_object_set(op.get(), "buffer", blob, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
               VIPS_FAIL_ON_TRUNCATED, nullptr);
  vips_area_unref(VIPS_AREA(blob));
  if (vips_object_build(VIPS_OBJECT(op.get())) != 0) {
    vips_object_unref_outputs(VIPS_OBJECT(op.get()));
    return nullptr;
  }
  VipsImage* out = nullptr;
  g_object_get(op.get(), "out", &out, nullptr);
  vips_object_unref_outputs(VIPS_OBJECT(op.get()));
  return util::vips::ImagePtr(out);
}

// The PNG of a decoded icon no larger than kMaxSide, in sRGB; nothing when libvips fails.
std::optional<std::string> icon_png_of(util::vips::ImagePtr image) {
  const int width = vips_image_get_width(image.get());
  const int height = vips_image_get_height(image.get());
  if (width < kMinSide || height < kMinSide) return std::nullopt;
  if (width > kMaxDecodedSide || height > kMaxDecodedSide) return std::nullopt;
  const size_t pixel_bytes = static_cast<size_t>(vips_image_get_bands(image.get())) *
                             vips_format_sizeof(vips_image_get_format(image.get()));
  if (!util::vips::check_decode_limit(width, height, pixel_bytes).ok()) return std::nullopt;

  if (std::max(width, height) > kMaxSide) {
    const double scale = static_cast<double>(kMaxSide) / std::max(width, height);
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    VipsImage* smaller = nullptr;
    if (vips_thumbnail_image(image.get(), &smaller, w, "height", h, "size", VIPS_SIZE_FORCE,
                             nullptr) != 0)
      return std::nullopt;
    image.reset(smaller);
  }
  if (vips_image_get_interpretation(image.get()) == VIPS_INTERPRETATION_CMYK) {
    VipsImage* rgb = nullptr;
    if (vips_colourspace(image.get(), &rgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
      return std::nullopt;
    image.reset(rgb);
  }
  void* out = nullptr;
  size_t out_size = 0;
  if (vips_image_write_to_buffer(image.get(), ".png", &out, &out_size, nullptr) != 0)
    return std::nullopt;
  std::string png(static_cast<const char*>(out), out_size);
  g_free(out);
  return png;
}

// A domain that is safe as a single file name.
bool usable_domain(std::string_view domain) {
  return !domain.empty() && domain != "." && domain != ".." &&
         domain.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> icon_png(std::string_view bytes) {
  const char* loader = icon_loader(bytes);
  if (!loader) return std::nullopt;
  vips_start();
  util::vips::ImagePtr image = load_icon(loader, bytes);
  std::optional<std::string> png = image ? icon_png_of(std::move(image)) : std::nullopt;
  if (!png) vips_error_clear();
  return png;
}

std::optional<std::string> fetch_favicon(const std::vector<std::string>& candidates,
                                         const FetchSettings& settings) {
  size_t count = std::min(candidates.size(), kMaxCandidates);
  for (size_t i = 0; i < count; ++i) {
    auto fetched = fetch(candidates[i], kIconLimit, settings);
    if (!fetched || fetched->cut_short) continue;  // a cut picture decodes with a hole
    const auto& type = fetched->content_type;
    if (type.find("svg") != std::string::npos || type.find("html") != std::string::npos) continue;
    if (auto png = icon_png(fetched->body)) return png;
  }
  return std::nullopt;
}

fs::path favicon_path(const fs::path& root, std::string_view domain) {
  return root / "favicons" / (std::string(domain) + ".png");
}

util::Status store_favicon(const fs::path& root, std::string_view domain, std::string_view png) {
  if (!usable_domain(domain)) return util::Error("not a usable domain: " + std::string(domain));
  const fs::path folder = root / "favicons";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::Error(ec.message(), ec.value());

  const fs::path target = favicon_path(root, domain);
  if (fs::exists(target, ec)) return {};

  // The icon is written under a claimed temporary name and then linked into place, which
  // fails when another writer got there first: an existing icon is never replaced, and
  // nobody sees a half-written one.
  auto temp =
      ingest::claim_numbered(folder, {std::string(".").append(domain).append(".part"), "tmp"});
  if (!temp) return std::move(temp).error();
  VL_TRY(temp->write_all(ingest::as_bytes(png)));
  fs::path temp_path = temp->path();
  VL_TRY(temp->commit());

  int linked = ::link(temp_path.c_str(), target.c_str()) == 0 ? 0 : errno;
  ::unlink(temp_path.c_str());
  if (linked == 0 || linked == EEXIST) return {};
  // A file system without hard links: create the icon exclusively in place.
  int written = write_exclusive(target, png);
  if (written == 0 || written == EEXIST) return {};
  return system_error(written);
}

}  // namespace enrich
