// Private helpers of the thumbnail cache: libvips pictures, MIME types, system thumbnailers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/thumbs.h"
#include "library/util/error.h"

namespace thumbs::detail {

// --- Pictures (thumbs_decode.cpp) ---

// Decodes a picture file with the decoder its extension names (the content is not
// sniffed), checking the decode limit from the header first, reduced to fit into
// `side` × `side` (shrinking on load where the format allows) and made 8-bit RGB. A `stop`
// that is set ends the decode part-way with an error.
util::Result<RgbImage> decode_picture(const fs::path& file, uint32_t side,
                                      const std::atomic<bool>* stop = nullptr);

// Like `decode_picture`, with the given libvips loader ("pngload", "pdfload", ...)
// whatever the file's name.
util::Result<RgbImage> decode_with(const char* loader, const fs::path& file, uint32_t side,
                                   const std::atomic<bool>* stop = nullptr);

// The libvips loader of documents that have no decoder of their own above (PDF, SVG,
// HEIF) for a MIME type, or null.
const char* document_loader(std::string_view mime);

// Encodes 8-bit pixels (1 to 4 bands, rows top to bottom) into a file with a libvips
// saver ("jpegsave", "pngsave", "webpsave", "gifsave"); `quality` is used by the
// savers that take one. The file is created or truncated in place.
util::Status save_pixels(const fs::path& path, const char* saver, uint32_t width, uint32_t height,
                         int bands, std::span<const uint8_t> pixels, int quality = 75);

// An RGB picture as a JPEG of the given quality, written whole under a temporary name and
// renamed into place (`util::replace_file`), so that `path` never holds a part of it.
util::Status write_jpeg(const RgbImage& picture, const fs::path& path, int quality);

// --- MIME types (thumbs_mime.cpp) ---

// The MIME type of a file name from the "mime/globs2" files of the data folders,
// else from a small table of common extensions; "application/octet-stream" when
// neither knows it.
std::string mime_type_of(const fs::path& file, const std::vector<fs::path>& data_dirs);

// --- Thumbnailers (thumbs_freedesktop.cpp) ---

// A thumbnailer entry ("*.thumbnailer" under a data folder's "thumbnailers").
struct Thumbnailer {
  fs::path entry;                 // the entry file
  std::vector<std::string> exec;  // the Exec line split into arguments, field codes kept
  fs::path program;               // the resolved first argument
};

// The first usable thumbnailer for a MIME type: data folders in order (an entry
// name in an earlier folder hides the same name in later ones), entries by name.
// An entry whose TryExec or program cannot be found is passed over.
std::optional<Thumbnailer> find_thumbnailer(std::string_view mime,
                                            const std::vector<fs::path>& data_dirs);

// Splits an Exec value into arguments by the desktop-entry quoting rules.
std::optional<std::vector<std::string>> split_exec(std::string_view value);

// The arguments after the program with %i, %u, %o, %s and %% filled in.
std::vector<std::string> fill_exec(const std::vector<std::string>& exec, const fs::path& input,
                                   const fs::path& output, uint32_t size);

// A "file://" address of an absolute path.
std::string file_uri(const fs::path& path);

// The folder of the cache that a system thumbnailer run by process `process_id` writes the
// thumbnail of the file of `key` into: "thumbnailer-{key}" under that process's temporary name
// (`util::temporary_path`), so that one a killed run left goes with the cache's other
// temporaries (`ThumbCache::remove_leftovers`).
fs::path thumbnailer_folder(const fs::path& cache_dir, const std::string& key, long process_id);

// The thumbnail of a file that is not a picture this program decodes: libvips' own
// document loaders first, then the system's thumbnailer for its MIME type, run with
// its output in its `thumbnailer_folder` (removed afterwards). Errors read
// "no preview for {file}" around the cause.
util::Result<RgbImage> system_thumbnail(const ThumbCache& cache, const fs::path& file,
                                        const std::string& key);

}  // namespace thumbs::detail
