// Picture bytes and files: formats by signature, header-only sizes, the decode
// limit, storable bytes, and pictures written into the items folder.
#include <vips/vips.h>

#include <fmt/format.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "library/ingest.h"
#include "library/util/unicode.h"
#include "library/util/vips.h"

namespace ingest {

namespace {

// Recognises pictures by their leading bytes, reads their sizes from the header alone, and turns
// incoming bytes into a stored file. An ingest runs in a fixed order: sniff the format, keep the
// bytes or re-encode them as PNG, hash the result, ask whether that hash is known, and only then
// write. Measuring and re-encoding both go through the same header loaders, which hand back images
// whose pixels are not yet decoded; that leaves room to check the decode limit first.
void ensure_vips() { util::vips::ensure_started(); }
std::string vips_reason(std::string_view fallback) { return util::vips::reason(fallback); }
using util::vips::GObjectUnref;
using ImagePtr = util::vips::ImagePtr;

// Runs a loader outside vips' operation cache (so a file that changed is never
// answered from memory) and returns its image with only the header read.
util::Result<ImagePtr> load_header(const char* loader, const char* input_name,
                                   const GValue& input) {
  ensure_vips();
  std::unique_ptr<VipsOperation, GObjectUnref> op(vips_operation_new(loader));
  if (!op) return util::Error(vips_reason(std::string("no loader ") + loader));
  g_object_set_property(G_OBJECT(op.get()), input_name, &input);
  if (vips_object_build(VIPS_OBJECT(op.get())) != 0) {
    std::string reason = vips_reason("the picture could not be read");
    // A build that failed part way may already have set outputs, and these hold references that
    // freeing the operation alone would not drop.
    vips_object_unref_outputs(VIPS_OBJECT(op.get()));
    return util::Error(std::move(reason));
  }
  VipsImage* out = nullptr;
  // g_object_get adds a reference of its own, so the image outlives the release of the operation's
  // outputs on the next line; ImagePtr then owns that reference.
  g_object_get(op.get(), "out", &out, nullptr);
  vips_object_unref_outputs(VIPS_OBJECT(op.get()));
  if (!out) return util::Error("the picture could not be read");
  return ImagePtr(out);
}

util::Result<ImagePtr> load_file_header(const char* loader, const fs::path& path) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_STRING);
  g_value_set_string(&value, path.c_str());
  auto image = load_header(loader, "filename", value);
  g_value_unset(&value);
  return image;
}

// The bytes are not copied: they must outlive the image.
util::Result<ImagePtr> load_buffer_header(const char* loader, std::span<const uint8_t> bytes) {
  ensure_vips();
  // The null free function means the blob merely borrows the memory and will not release it.
  VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
  GValue value = G_VALUE_INIT;
  g_value_init(&value, VIPS_TYPE_BLOB);
  g_value_set_boxed(&value, blob);
  // The GValue took its own reference when it was set, so ours is dropped here and g_value_unset
  // drops the other.
  vips_area_unref(VIPS_AREA(blob));
  auto image = load_header(loader, "buffer", value);
  g_value_unset(&value);
  return image;
}

// The buffer loader for bytes of a format; vips' own sniffing for the rest.
const char* buffer_loader(std::span<const uint8_t> bytes) {
  // Unrecognised bytes are treated as Dds just to reach the default branch, where vips looks for a
  // loader itself. Recognised formats without a case, such as Avif or Qoi, end up there too.
  switch (sniff_image_format(bytes).value_or(ImageFormat::Dds)) {
    case ImageFormat::Png:
      return "pngload_buffer";
    case ImageFormat::Jpeg:
      return "jpegload_buffer";
    case ImageFormat::Gif:
      return "gifload_buffer";
    case ImageFormat::WebP:
      return "webpload_buffer";
    case ImageFormat::Tiff:
      return "tiffload_buffer";
    case ImageFormat::Bmp:
    case ImageFormat::Ico:
      return "magickload_buffer";
    default:
      ensure_vips();
      const char* found = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
      // The failed search leaves a message in vips' error buffer, which would otherwise turn up in
      // the reason of some later, unrelated failure.
      if (!found) vips_error_clear();
      return found;
  }
}

// The file loader that a file name's extension names.
const char* file_loader(const fs::path& path) {
  // Goes by the name alone, with case ignored: "Photo.JPG" gives ".jpg" and so "jpegload". The
  // content is not looked at, so a misnamed file fails later in its loader.
  std::string ext = util::unicode::ascii_lower(path.extension().native());
  if (ext == ".png") return "pngload";
  if (ext == ".jpg" || ext == ".jpeg") return "jpegload";
  if (ext == ".gif") return "gifload";
  if (ext == ".webp") return "webpload";
  if (ext == ".tif" || ext == ".tiff") return "tiffload";
  if (ext == ".heic" || ext == ".heif" || ext == ".avif") return "heifload";
  if (ext == ".svg") return "svgload";
  if (ext == ".bmp" || ext == ".ico") return "magickload";
  return nullptr;
}

// Turns every failure into "no size", so callers treat an unreadable picture and one with a
// useless header alike.
std::optional<PictureSize> size_of(const util::Result<ImagePtr>& image) {
  if (!image.ok()) return std::nullopt;
  int w = vips_image_get_width(image->get());
  int h = vips_image_get_height(image->get());
  if (w <= 0 || h <= 0) return std::nullopt;
  return PictureSize{static_cast<float>(w), static_cast<float>(h)};
}

util::Result<std::vector<uint8_t>> reencode_as_png(std::span<const uint8_t> bytes) {
  const char* loader = buffer_loader(bytes);
  if (!loader) return util::Error("the picture could not be decoded");
  VL_ASSIGN_OR_RETURN(ImagePtr image, load_buffer_header(loader, bytes));
  VipsImage* in = image.get();
  // Bands times bytes per band value: 8-bit RGBA is 4 * 1 = 4 bytes, 16-bit RGB is 3 * 2 = 6.
  uint64_t bytes_per_pixel = static_cast<uint64_t>(std::max(1, vips_image_get_bands(in))) *
                             vips_format_sizeof(vips_image_get_format(in));
  // Has to come before the PNG save, which is the step that makes vips decode the pixels. Up to
  // here only the header was read, so an oversized picture is refused at little cost.
  VL_TRY(util::vips::check_decode_limit(static_cast<uint64_t>(vips_image_get_width(in)),
                                        static_cast<uint64_t>(vips_image_get_height(in)),
                                        bytes_per_pixel));
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_pngsave_buffer(in, &buffer, &length, nullptr) != 0)
    return util::Error(vips_reason("the picture could not be encoded as PNG"));
  // vips allocated the encoded buffer with GLib, so g_free must release it, also if building the
  // vector throws.
  std::unique_ptr<void, decltype(&g_free)> owned(buffer, &g_free);
  const auto* data = static_cast<const uint8_t*>(buffer);
  return std::vector<uint8_t>(data, data + length);
}

// The extension of a format that is stored as it comes.
std::string kept_extension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return "jpg";
    case ImageFormat::Gif:
      return "gif";
    case ImageFormat::WebP:
      return "webp";
    case ImageFormat::Ico:
      return "ico";
    // Png itself lands here; the formats that are re-encoded or refused never ask for a kept
    // extension.
    default:
      return "png";
  }
}

bool starts_with(std::span<const uint8_t> bytes, std::string_view sig) {
  // The length is compared first, so that input shorter than the signature, or empty, is a plain
  // mismatch and memcmp does not read past its end.
  return bytes.size() >= sig.size() && std::memcmp(bytes.data(), sig.data(), sig.size()) == 0;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::span<const uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (starts_with(b, "GIF89a"sv) || starts_with(b, "GIF87a"sv)) return ImageFormat::Gif;
  // Bytes 4 to 7 hold the RIFF chunk size, which varies, so the two tags around it are compared
  // separately. Other RIFF files, such as WAV audio, fail the second test.
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return ImageFormat::WebP;
  // The sv suffix keeps the NUL bytes inside the signature. As a plain C string, "MM\0*" would
  // shrink to "MM" and match far too much.
  if (starts_with(b, "MM\0*"sv) || starts_with(b, "II*\0"sv)) return ImageFormat::Tiff;
  if (starts_with(b, "DDS "sv)) return ImageFormat::Dds;
  if (starts_with(b, "BM"sv)) return ImageFormat::Bmp;
  if (starts_with(b, "\0\0\1\0"sv)) return ImageFormat::Ico;
  if (starts_with(b, "#?RADIANCE"sv)) return ImageFormat::Hdr;
  // The tag starts at offset 4 and is 8 bytes long, hence the minimum of 12.
  if (b.size() >= 12 && b[0] == 0 && b[1] == 0 && std::memcmp(b.data() + 4, "ftypavif", 8) == 0)
    return ImageFormat::Avif;
  if (starts_with(b, "\x76\x2f\x31\x01"sv)) return ImageFormat::OpenExr;
  if (starts_with(b, "qoif"sv)) return ImageFormat::Qoi;
  // 'P' and one digit from 1 to 7: "P6" matches, "P8" does not.
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return ImageFormat::Pnm;
  if (starts_with(b, "farbfeld"sv)) return ImageFormat::Farbfeld;
  return std::nullopt;
}

std::string_view format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "Png";
    case ImageFormat::Jpeg:
      return "Jpeg";
    case ImageFormat::Gif:
      return "Gif";
    case ImageFormat::WebP:
      return "WebP";
    case ImageFormat::Tiff:
      return "Tiff";
    case ImageFormat::Dds:
      return "Dds";
    case ImageFormat::Bmp:
      return "Bmp";
    case ImageFormat::Ico:
      return "Ico";
    case ImageFormat::Hdr:
      return "Hdr";
    case ImageFormat::Avif:
      return "Avif";
    case ImageFormat::OpenExr:
      return "OpenExr";
    case ImageFormat::Qoi:
      return "Qoi";
    case ImageFormat::Pnm:
      return "Pnm";
    case ImageFormat::Farbfeld:
      return "Farbfeld";
  }
  // Reached only by a value outside the enumerators above; the switch has no default.
  return "Unknown";
}

std::optional<PictureSize> picture_size(const fs::path& path) {
  const char* loader = file_loader(path);
  if (!loader) return std::nullopt;
  return size_of(load_file_header(loader, path));
}

// Unlike the overload for paths, this one goes by content, so a wrong file name cannot mislead it.
// The image borrows the bytes, which is fine as it is gone before the call returns.
std::optional<PictureSize> picture_size(std::span<const uint8_t> bytes) {
  const char* loader = buffer_loader(bytes);
  if (!loader) return std::nullopt;
  return size_of(load_buffer_header(loader, bytes));
}

util::Result<PreparedImage> prepare_image_bytes(std::span<const uint8_t> bytes) {
  auto format = sniff_image_format(bytes);
  if (!format)
    return util::Error("the picture format could not be determined").context("not an image");
  PreparedImage prepared;
  switch (*format) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Gif:
    case ImageFormat::WebP:
    case ImageFormat::Ico:
      prepared.extension = kept_extension(*format);
      prepared.bytes.assign(bytes.begin(), bytes.end());
      break;
    case ImageFormat::Tiff:
    case ImageFormat::Bmp: {
      VL_ASSIGN_OR_RETURN(prepared.bytes, reencode_as_png(bytes));
      prepared.extension = "png";
      break;
    }
    // Recognised but not storable, such as Avif or Hdr: the error names the format, while unknown
    // bytes were already refused above.
    default:
      return util::Error(fmt::format("unsupported image format {}", format_name(*format)));
  }
  // Hashes what will be stored, not what came in: for a TIFF or BMP that is the new PNG. The hash
  // therefore matches the file on disk.
  prepared.hash = sha256_bytes(prepared.bytes);
  return prepared;
}

util::Result<StoredImage> write_image(const fs::path& root, std::span<const uint8_t> bytes,
                                      std::string_view extension, const std::string& hash,
                                      std::string_view base_name, std::string_view partial_id) {
  VL_ASSIGN_OR_RETURN(auto month, ensure_month_folder(root));
  // A base name "a/b" with "jpg" becomes "a-b.jpg"; an empty one becomes "Untitled.jpg". If that
  // name is taken, link_numbered goes on to "a-b 2.jpg".
  std::string wanted = fmt::format("{}.{}", sanitize_file_name(base_name), extension);
  // Written under a temporary name first, so that a failed write leaves no file behind
  // and the final name only ever holds the whole picture. The temporary name stays until
  // the row is written, so that a kill before it leaves nothing the next start cannot find.
  std::string id = partial_id.empty() ? new_id() : std::string(partial_id);
  VL_ASSIGN_OR_RETURN(ClaimedFile temp, claim_partial(month.second, id));
  // If this fails, the destructor of temp removes the unfinished file.
  VL_TRY(temp.write_all(bytes));
  VL_TRY(temp.commit());
  fs::path temp_path = temp.path();
  auto name = link_numbered(month.second, temp_path, split_name(sanitize_file_name(wanted)));
  if (!name.ok()) {
    // After the commit the destructor of temp no longer removes anything, so the temporary file
    // and its lock have to be given up explicitly.
    settle_partial(temp_path);
    return std::move(name).error();
  }

  StoredImage stored;
  // Relative to the items folder, in the form "2024-05/a-b.jpg".
  stored.filePath = month.first + "/" + *name;
  stored.partial_file = month.first + "/" + temp.name();
  stored.fileHash = hash;
  stored.fileSize = bytes.size();
  // The size is optional: when it cannot be read, width and height stay as they were and the write
  // still succeeds.
  if (auto size = picture_size(bytes)) {
    stored.width = size->width;
    stored.height = size->height;
  }
  return stored;
}

util::Result<IngestOutcome> ingest_image_bytes(const fs::path& root, std::span<const uint8_t> bytes,
                                               std::string_view base_name, const KnownHash& known) {
  VL_ASSIGN_OR_RETURN(PreparedImage prepared, prepare_image_bytes(bytes));
  // Asked before anything is written, so a duplicate leaves no file behind. An empty callback
  // skips the check.
  if (known && known(prepared.hash)) return IngestOutcome{Duplicate{}};
  records::NewItem item = records::NewItem::new_(records::ItemKind::Image);
  // The item's id names the temporary file, which lets settle_file and discard_file find it again
  // from the item alone. Both also need the month folder, which they take from the filePath set
  // below.
  VL_ASSIGN_OR_RETURN(StoredImage stored, write_image(root, prepared.bytes, prepared.extension,
                                                      prepared.hash, base_name, item.id));
  item.filePath = std::move(stored.filePath);
  item.fileHash = std::move(stored.fileHash);
  item.fileSize = stored.fileSize;
  item.width = stored.width;
  item.height = stored.height;
  return IngestOutcome{std::move(item)};
}

}  // namespace ingest
