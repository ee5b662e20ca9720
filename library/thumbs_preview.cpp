// Previews: a larger JPEG of a picture, written under a temporary name and renamed when whole.
#include "library/thumbs_internal.h"

namespace thumbs {

namespace {

constexpr int kPreviewQuality = 88;

// The picture decoders first, then libvips' loaders of other documents.
util::Result<RgbImage> decode_for_preview(const ThumbCache& cache, const fs::path& file) {
  auto picture = detail::decode_picture(file, kPreviewSide);
  if (picture.ok()) return picture;
  std::string mime = detail::mime_type_of(file, cache.effective_data_dirs());
  if (const char* loader = detail::document_loader(mime))
    return detail::decode_with(loader, file, kPreviewSide);
  return picture;
}

}  // namespace

util::Result<fs::path> ThumbCache::generate_preview(const fs::path& file) const {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return util::Error(ec.message(), ec.value()).context("create " + dir.string());
  if (auto made = lookup_preview(file)) return *made;
  fs::path preview = dir / (key(file) + "-preview.jpg");

  auto picture = decode_for_preview(*this, file);
  if (!picture.ok()) return std::move(picture).error();
  VL_TRY(detail::write_jpeg(*picture, preview, kPreviewQuality));
  return preview;
}

}  // namespace thumbs
