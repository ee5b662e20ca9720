// MIME types of file names, from the shared MIME database's globs or a small table.
#include <fstream>
#include <string>

#include "library/thumbs_internal.h"
#include "library/util/unicode.h"

namespace thumbs::detail {

namespace {

// The best hit so far over all the globs files. Its weight starts at -1, below the 0 that a parsed
// weight has at least, so the first hit is taken.
struct Match {
  int weight = -1;
  size_t length = 0;
  std::string mime;
};

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

// Reads "weight:type:pattern[:flags]" lines; only suffix globs ("*.ext") and literal
// names are understood, which is what nearly every entry is.
void match_globs(const fs::path& globs, const std::string& name, const std::string& lower,
                 Match& best) {
  std::ifstream in(globs);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(':');
    size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    // A line with fewer than two colons has no pattern and is skipped.
    if (b == std::string::npos) continue;
    size_t c = line.find(':', b + 1);
    std::string_view view(line);
    std::string_view weight_text = view.substr(0, a);
    std::string_view mime = view.substr(a + 1, b - a - 1);
    std::string_view pattern = view.substr(b + 1, c == std::string::npos ? c : c - b - 1);
    // For "50:text/x-c++src:*.C:cs" the flags are "cs", so "*.C" is compared with the name as
    // written. Without the flag, both sides are compared in lower case.
    std::string_view flags = c == std::string::npos ? std::string_view() : view.substr(c + 1);
    bool case_sensitive = flags.find("cs") != std::string_view::npos;
    const std::string& subject = case_sensitive ? name : lower;
    std::string wanted =
        case_sensitive ? std::string(pattern) : util::unicode::ascii_lower(pattern);

    bool hit;
    // The name must be longer than the suffix: "*.gz" matches "a.gz" but not a file named just
    // ".gz".
    if (wanted.starts_with("*.") && !has_wildcard(std::string_view(wanted).substr(1)))
      hit = subject.size() > wanted.size() - 1 && subject.ends_with(wanted.substr(1));
    else if (!has_wildcard(wanted))
      hit = subject == wanted;
    else
      continue;
    if (!hit) continue;

    int weight = 0;
    // Reads the leading digits; a weight without any counts as 0.
    for (char ch : weight_text) {
      if (ch < '0' || ch > '9') break;
      weight = weight * 10 + (ch - '0');
    }
    // Weight decides first, then the length of the pattern: at equal weight "*.tar.gz" beats
    // "*.gz" for "a.tar.gz". On a full tie the earlier line stays, and so the earlier data folder.
    if (weight > best.weight || (weight == best.weight && wanted.size() > best.length))
      best = {weight, wanted.size(), std::string(mime)};
  }
}

// Expects the extension in lower case and without its dot. An empty one matches no row and gets
// the general type.
std::string from_table(const std::string& lower_ext) {
  struct Entry {
    const char* ext;
    const char* mime;
  };
  static constexpr Entry kTable[] = {
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"jfif", "image/jpeg"},
      {"png", "image/png"},
      {"apng", "image/apng"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"tif", "image/tiff"},
      {"tiff", "image/tiff"},
      {"bmp", "image/bmp"},
      {"ico", "image/vnd.microsoft.icon"},
      {"svg", "image/svg+xml"},
      {"svgz", "image/svg+xml-compressed"},
      {"heic", "image/heic"},
      {"heif", "image/heif"},
      {"avif", "image/avif"},
      {"pdf", "application/pdf"},
      {"mp4", "video/mp4"},
      {"m4v", "video/x-m4v"},
      {"mov", "video/quicktime"},
      {"mkv", "video/x-matroska"},
      {"avi", "video/x-msvideo"},
      {"webm", "video/webm"},
      {"txt", "text/plain"},
  };
  for (const auto& e : kTable)
    if (lower_ext == e.ext) return e.mime;
  return "application/octet-stream";
}

}  // namespace

std::string mime_type_of(const fs::path& file, const std::vector<fs::path>& data_dirs) {
  std::string name = file.filename().string();
  std::string lower = util::unicode::ascii_lower(name);
  Match best;
  // `best` is carried through all the folders, so a heavier pattern in a later folder still beats
  // a lighter one in an earlier folder.
  for (const fs::path& dir : data_dirs) match_globs(dir / "mime" / "globs2", name, lower, best);
  if (!best.mime.empty()) return best.mime;
  std::string ext = file.extension().string();
  return from_table(ext.empty() ? ext : util::unicode::ascii_lower(ext.substr(1)));
}

}  // namespace thumbs::detail
