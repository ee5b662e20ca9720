// The thumbnail and preview cache with colour palettes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/util/error.h"

namespace thumbs {

namespace fs = std::filesystem;

// A colour: red, green, blue.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Reads a colour text ("#RRGGBB", any number of leading "#", any case), or nothing.
std::optional<Rgb> parse_hex(std::string_view text);

// An 8-bit RGB picture in memory: rows top to bottom, three bytes per pixel.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

// The prominent colours of a picture and its mean colour.
struct Palette {
  std::vector<Rgb> colours;  // at most five, most prominent first, no two within distance 40
  Rgb mean;
};

// The colour analysis of a picture, made on a 96 × 96 sample of it.
Palette palette_of(const RgbImage& picture);

// One cached thumbnail.
struct Thumb {
  fs::path path;  // the thumbnail JPEG, "{key}.jpg" in the cache folder
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgb> palette;
  Rgb mean;
  friend bool operator==(const Thumb&, const Thumb&) = default;
};

// The record file of a thumbnail: compact JSON, keys "path", "width", "height",
// "palette", "mean" in that order. A path that is not valid UTF-8 is an error.
util::Result<std::string> record_json(const Thumb& thumb);
// Reads a record file's text: the five keys in any order (others ignored), nothing
// but white space after the object; anything else gives nothing.
std::optional<Thumb> parse_record(std::string_view text);

// The longest side of a thumbnail and of a preview.
inline constexpr uint32_t kThumbSide = 512;
inline constexpr uint32_t kPreviewSide = 1600;

// The size that fits `width` × `height` into `side` × `side` keeping its proportions
// (rounded, at least 1); a picture that fits already keeps its size.
std::pair<uint32_t, uint32_t> fit_size(uint32_t width, uint32_t height, uint32_t side);

// The thumbnail and preview cache: a folder of files named by each file's key.
// A plain value, cheap to copy; every operation is blocking file and process work.
struct ThumbCache {
  // The cache folder.
  fs::path dir;
  // The data folders searched for "thumbnailers/*.thumbnailer" entries and the MIME
  // globs "mime/globs2", in order of precedence; empty: $XDG_DATA_HOME, then each of
  // $XDG_DATA_DIRS.
  std::vector<fs::path> data_dirs;

  // The cache in the user's cache folder ($XDG_CACHE_HOME/velloran/thumbs).
  static ThumbCache in_user_cache();

  // The lower-case hexadecimal SHA-256 of the file's path text, size and
  // modification second (the path alone when the file's status cannot be read).
  static std::string key(const fs::path& file);

  // Removes the temporary files and the thumbnailers' folders that runs ended by a crash or a
  // kill left, those of runs still going kept, and the thumbnailers' folders of earlier
  // versions; done when a library opens over the cache. How many went.
  size_t remove_leftovers() const;

  // The valid cached thumbnail of the file, if any; never fails, nor waits on what another
  // program or a person put in the folder. Valid: "{key}.json" is a regular file holding a
  // record of "{key}.jpg", itself a regular file, with no side over `kThumbSide`; the files are
  // not followed through links.
  std::optional<Thumb> lookup(const fs::path& file) const;
  // Makes the thumbnail, palette and mean colour of the file anew and writes
  // "{key}.jpg", then "{key}.json", each under a temporary name renamed into place when whole
  // (a failure leaves no thumbnail under its name) over whatever held the name, a link included
  // (the file it names is left alone). Pictures are decoded in process; other files go
  // to the thumbnailers installed on the system. A `stop` that is set ends a picture's decode
  // part-way, with an error and nothing written (nor handed to the thumbnailers).
  util::Result<Thumb> generate(const fs::path& file, const std::atomic<bool>* stop = nullptr) const;

  // "{key}-preview.jpg" when it is a regular file itself (not a link).
  std::optional<fs::path> lookup_preview(const fs::path& file) const;
  // "{key}-preview.jpg", made first (longest side at most 1600) when `lookup_preview` finds none,
  // under a temporary name renamed into place when whole.
  util::Result<fs::path> generate_preview(const fs::path& file) const;

  // The data folders in use: `data_dirs`, or the XDG ones.
  std::vector<fs::path> effective_data_dirs() const;
};

}  // namespace thumbs
