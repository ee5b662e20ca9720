// The thumbnail cache: file keys, lookups and thumbnail generation.
#include <sys/stat.h>

#include <fmt/format.h>
#include <cstdlib>
#include <sstream>

#include "library/ingest.h"
#include "library/thumbs_internal.h"
#include "library/util/atomic_file.h"
#include "library/util/file_offsets.h"
#include "library/util/folders.h"
#include "library/util/regular_file.h"
#include "library/util/unicode.h"

namespace thumbs {

namespace {

constexpr int kThumbQuality = 75;
// A record holds a path and a few numbers; a file far larger is none, and is not read whole on
// the window's thread.
constexpr uint64_t kMaxRecordBytes = 64 << 10;
// The start of the name of a thumbnailer's folder in earlier versions.
constexpr std::string_view kEarlierThumbnailerFolder = "ql-";

void append_u64_le(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Whether a file of the cache is a regular file itself: not a link, a FIFO, a device or a folder
// that another program or a person put under its name.
bool regular_entry(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// A folder of the environment when it names an absolute path.
std::optional<fs::path> env_folder(std::string_view text) {
  if (text.empty()) return std::nullopt;
  fs::path path(text);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

ThumbCache ThumbCache::in_user_cache() {
  return ThumbCache{util::folders::cache_dir() / "thumbs", {}};
}

std::vector<fs::path> ThumbCache::effective_data_dirs() const {
  if (!data_dirs.empty()) return data_dirs;
  std::vector<fs::path> dirs;
  const char* home_data = std::getenv("XDG_DATA_HOME");
  if (auto dir = env_folder(home_data ? home_data : "")) {
    dirs.push_back(*dir);
  } else if (auto home = util::folders::home()) {
    dirs.push_back(*home / ".local" / "share");
  }
  const char* system = std::getenv("XDG_DATA_DIRS");
  std::string list = system && *system ? system : "/usr/local/share:/usr/share";
  std::stringstream parts(list);
  for (std::string part; std::getline(parts, part, ':');)
    if (auto dir = env_folder(part)) dirs.push_back(*dir);
  return dirs;
}

std::string ThumbCache::key(const fs::path& file) {
  std::string material = util::unicode::sanitize_utf8(file.native());
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) {
    append_u64_le(material, static_cast<uint64_t>(st.st_size));
    if (st.st_mtim.tv_sec >= 0) append_u64_le(material, static_cast<uint64_t>(st.st_mtim.tv_sec));
  }
  return ingest::sha256_bytes(ingest::as_bytes(material));
}

std::optional<Thumb> ThumbCache::lookup(const fs::path& file) const {
  // Read on the window's thread: whatever stands under the record's name is read only when it is
  // a regular file, never waited on. A record counts only for the cache's own thumbnail of the
  // file: one naming anything else (a FIFO, a device, a file outside the folder) is made again.
  const std::string k = key(file);
  auto text = util::read_regular_file(dir / (k + ".json"), kMaxRecordBytes, util::Links::NoFollow);
  if (!text.ok()) return std::nullopt;
  auto thumb = parse_record(*text);
  if (!thumb) return std::nullopt;
  if (thumb->path != dir / (k + ".jpg") || !regular_entry(thumb->path) ||
      std::max(thumb->width, thumb->height) > kThumbSide)
    return std::nullopt;
  return thumb;
}

util::Result<Thumb> ThumbCache::generate(const fs::path& file,
                                         const std::atomic<bool>* stop) const {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return util::Error(ec.message(), ec.value()).context("create " + dir.string());
  std::string k = key(file);
  fs::path thumb_path = dir / (k + ".jpg");
  fs::path record_path = dir / (k + ".json");

  auto decoded = detail::decode_picture(file, kThumbSide, stop);
  if (ingest::stop_requested(stop))
    return ingest::stopped_error("make the thumbnail of " + file.string());
  if (!decoded.ok()) {
    // Not a picture decoded here: the system's thumbnailers take it.
    decoded = detail::system_thumbnail(*this, file, k);
    if (!decoded.ok()) return std::move(decoded).error();
  }
  const RgbImage& picture = *decoded;

  Palette palette = palette_of(picture);
  Thumb thumb{thumb_path, picture.width, picture.height, std::move(palette.colours), palette.mean};
  VL_ASSIGN_OR_RETURN(std::string record, record_json(thumb));
  // Each file whole under its own name or not there; the record, which makes the pair valid,
  // last. A thumbnail whose record could not be written goes again.
  VL_TRY(detail::write_jpeg(picture, thumb_path, kThumbQuality));
  if (auto written =
          util::replace_file(record_path, record, {}, util::Outlast::Crash, util::Links::NoFollow);
      !written.ok()) {
    fs::remove(thumb_path, ec);
    return std::move(written).error();
  }
  return thumb;
}

size_t ThumbCache::remove_leftovers() const {
  size_t removed = util::remove_abandoned_temporaries(dir);
  // The thumbnailers' folders of earlier versions, "ql-{key}", which carried no process id.
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code gone;
    if (it->path().filename().native().starts_with(kEarlierThumbnailerFolder) &&
        it->symlink_status(gone).type() == fs::file_type::directory &&
        fs::remove_all(it->path(), gone) != static_cast<std::uintmax_t>(-1) && !gone)
      ++removed;
  }
  return removed;
}

std::optional<fs::path> ThumbCache::lookup_preview(const fs::path& file) const {
  fs::path preview = dir / (key(file) + "-preview.jpg");
  if (!regular_entry(preview)) return std::nullopt;
  return preview;
}

}  // namespace thumbs
