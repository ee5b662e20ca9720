// Thumbnails of files that are not pictures decoded here (videos, documents, pictures in
// other formats): libvips' document loaders, then the freedesktop thumbnailers installed
// on the system ("*.thumbnailer" entries), run without a shell.
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "library/thumbs_internal.h"
#include "library/util/atomic_file.h"
#include "library/util/process.h"
#include "library/util/unicode.h"

namespace thumbs::detail {

namespace {

// A thumbnailer that has not finished by then is killed (a stuck one would hold a
// thumbnail job for good).
constexpr std::chrono::seconds kThumbnailerDeadline{120};

// What read_entry keeps of an entry file, after unescaping. `exec` is still one unsplit string,
// which find_thumbnailer hands to split_exec. The MIME types are in lower case, because the lookup
// compares them with a lower-cased type.
struct Entry {
  std::string exec;
  std::string try_exec;
  std::vector<std::string> mime_types;
};

// Text made only of blanks gives an empty string. Counting '\r' as a blank makes files with CRLF
// line ends read like the others.
std::string trim(std::string_view text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(a, b - a + 1));
}

// The escapes of key-file values: \s, \n, \t, \r and \\.
std::string unescape_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept, which also keeps the
    // look-ahead below inside the value.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      // An unknown escape keeps both characters, because Exec values have a second layer of
      // quoting that split_exec undoes. In a quoted argument, `\\$` in the file becomes `\$` here
      // and `$` there.
      default:
        out.push_back('\\');
        out.push_back(next);
    }
  }
  return out;
}

// Reads the "[Thumbnailer Entry]" group of an entry file.
std::optional<Entry> read_entry(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  Entry entry;
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      // Each header switches reading on or off, so the keys of other groups are ignored. The
      // header has to match exactly, case included.
      in_group = text == "[Thumbnailer Entry]";
      continue;
    }
    if (!in_group) continue;
    // Only the first '=' divides the line, so a value may hold more of them, as in "Exec=prog
    // --size=%s".
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(std::string_view(text).substr(0, eq));
    std::string value = unescape_value(trim(std::string_view(text).substr(eq + 1)));
    if (key == "Exec") {
      // A repeated Exec replaces the earlier one, while repeated MimeType lines add up.
      entry.exec = value;
    } else if (key == "TryExec") {
      entry.try_exec = value;
    } else if (key == "MimeType") {
      // Blank items, as in "image/png;;video/mp4", are left out.
      std::stringstream parts(value);
      for (std::string type; std::getline(parts, type, ';');)
        if (!trim(type).empty()) entry.mime_types.push_back(util::unicode::ascii_lower(trim(type)));
    }
  }
  // Without Exec there is nothing to run. An entry without MimeType is still returned, but matches
  // no type.
  if (entry.exec.empty()) return std::nullopt;
  return entry;
}

// A program named in an entry: a path with a "/" as it is, else the first match on PATH.
std::optional<fs::path> resolve_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return fs::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // An unset and an empty PATH both fall back to the three usual folders.
  std::stringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // Shells read an empty PATH element as the current folder. Skipping it keeps the choice from
    // depending on where the process was started.
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / name;
    std::error_code ec;
    // The test for a regular file is needed because X_OK also succeeds for folders that may be
    // entered.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// Entry files of one folder, sorted by name.
std::vector<fs::path> entry_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder that is missing or cannot be read sets `ec` and gives an empty list, so a data folder
  // without thumbnailers is not an error.
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".thumbnailer") files.push_back(it->path());
  }
  // Directory order is unspecified. Sorting makes the choice between two entries for the same type
  // repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// The first entry of the folder whose name has the extension "png".
util::Result<std::optional<fs::path>> first_png(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return util::Error(ec.message(), ec.value()).context("list " + folder.string());
  for (; it != end; it.increment(ec)) {
    if (ec) return util::Error(ec.message(), ec.value()).context("list " + folder.string());
    // The name "thumbnail.png" is not required, so a program that picks its own file name within
    // the folder still counts.
    if (it->path().extension() == ".png") return std::optional<fs::path>(it->path());
  }
  // Finding no PNG is a success with an empty optional. The caller can then explain it from how
  // the program ended.
  return std::optional<fs::path>();
}

// Removes the thumbnailer's output folder with its content when dropped.
class OutputFolder {
 public:
  explicit OutputFolder(fs::path path) : path_(std::move(path)) {}
  ~OutputFolder() {
    // With an error code passed in, a failed removal is not thrown out of the destructor; the
    // folder is then left behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still relies on it.
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What a thumbnailer that wrote nothing usable did, with the last line it wrote to
// its standard error as the cause.
util::Error no_thumbnail(const fs::path& program, const util::process::Outcome& outcome) {
  std::string what = fmt::format("{} produced no thumbnail", program.filename().string());
  // The deadline is tested first, so that a kill for lateness is not reported as a plain signal.
  if (outcome.timed_out)
    what += fmt::format(" (killed after {} s)", kThumbnailerDeadline.count());
  else if (outcome.signal)
    what += fmt::format(" (ended by signal {})", *outcome.signal);
  else if (outcome.exit_code && *outcome.exit_code != 0)
    what += fmt::format(" (exit status {})", *outcome.exit_code);
  // The trim has to come before the search for the last line. "a\nb\n" becomes "a\nb" and then
  // "b"; untrimmed, the text after the last newline would be empty.
  std::string err = trim(outcome.err);
  if (auto nl = err.rfind('\n'); nl != std::string::npos) err = trim(err.substr(nl + 1));
  if (err.empty()) return util::Error(what);
  // The cut counts bytes and may split a character, so the UTF-8 clean-up comes after it.
  if (err.size() > 200) err.resize(200);
  return util::Error(util::unicode::sanitize_utf8(err)).context(what);
}

// Creates the folder, runs the program on it until it ends or the deadline passes, then decodes
// the PNG found there. The picture is returned as pixels, since the folder is gone once this
// function returns.
util::Result<RgbImage> run_thumbnailer(const Thumbnailer& thumbnailer, const fs::path& file,
                                       const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::Error(ec.message(), ec.value()).context("create " + folder.string());
  // From here on, every return removes the folder. The result of the decode below is built before
  // that happens.
  OutputFolder output(folder);

  util::process::Options options;
  options.program = thumbnailer.program;
  options.args =
      fill_exec(thumbnailer.exec, fs::absolute(file, ec), folder / "thumbnail.png", kThumbSide);
  options.output_cap = 64 * 1024;
  auto outcome = util::process::run(options, kThumbnailerDeadline);
  if (!outcome.ok())
    return std::move(outcome).error().context("run " + thumbnailer.program.string());

  VL_ASSIGN_OR_RETURN(std::optional<fs::path> png, first_png(folder));
  // `exit_code` is optional, and one without a value also differs from 0. A PNG from a program
  // that ended without an exit status is therefore refused as well.
  if (outcome->exit_code != 0 || !png) return no_thumbnail(thumbnailer.program, *outcome);
  // The size is limited again here, because a thumbnailer may ignore the one it was given through
  // %s.
  return decode_with("pngload", *png, kThumbSide);
}

}  // namespace

// Walks the value once. `in_arg` records that an argument has begun, even if it has no characters
// yet, and `quoted` that the position is inside double quotes. Quoted and bare parts that touch
// form one argument: `--in="a b"c` gives `--in=a bc`.
std::optional<std::vector<std::string>> split_exec(std::string_view value) {
  std::vector<std::string> args;
  std::string current;
  bool in_arg = false, quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < value.size() &&
                 std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
        // Inside quotes a backslash escapes only the double quote, the backquote, the dollar sign
        // and itself. Before other characters, and outside quotes, it is an ordinary character.
        current.push_back(value[++i]);
      } else {
        current.push_back(c);
      }
    } else if (c == ' ' || c == '\t') {
      if (in_arg) args.push_back(std::move(current));
      // The string has been moved from, so it is put back into a known state before it is used
      // again.
      current.clear();
      in_arg = false;
    } else if (c == '"') {
      // Setting `in_arg` at the opening quote makes `""` an empty argument instead of nothing.
      quoted = in_arg = true;
    } else {
      current.push_back(c);
      in_arg = true;
    }
  }
  // An unclosed quote makes the whole value unusable. An empty value is not an error but gives an
  // empty list, which callers have to check before taking the first argument.
  if (quoted) return std::nullopt;
  if (in_arg) args.push_back(std::move(current));
  return args;
}

std::string file_uri(const fs::path& path) {
  std::string out = "file://";
  // Bytes are encoded one at a time, so a UTF-8 "é" becomes "%C3%A9". They are read as unsigned
  // because a negative char would not format as two hex digits.
  for (unsigned char c : path.native()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
      out.push_back(static_cast<char>(c));
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// The codes are filled in after the splitting, so a path with spaces or quotes stays within one
// argument and needs no quoting.
std::vector<std::string> fill_exec(const std::vector<std::string>& exec, const fs::path& input,
                                   const fs::path& output, uint32_t size) {
  std::vector<std::string> args;
  // Element 0 is the program itself.
  for (size_t n = 1; n < exec.size(); ++n) {
    const std::string& arg = exec[n];
    std::string filled;
    for (size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%' || i + 1 == arg.size()) {
        filled.push_back(arg[i]);
        continue;
      }
      switch (arg[++i]) {
        case 'i':
          filled += input.native();
          break;
        case 'u':
          filled += file_uri(input);
          break;
        case 'o':
          filled += output.native();
          break;
        case 's':
          filled += std::to_string(size);
          break;
        case '%':
          filled.push_back('%');
          break;
        default:
          break;  // a field code thumbnailers are not given
      }
    }
    // An argument that was only a dropped code, such as "%c", is still passed on as an empty one,
    // so the positions of the others do not shift.
    args.push_back(std::move(filled));
  }
  return args;
}

std::optional<Thumbnailer> find_thumbnailer(std::string_view mime,
                                            const std::vector<fs::path>& data_dirs) {
  std::string wanted = util::unicode::ascii_lower(mime);
  std::set<std::string> seen;
  for (const fs::path& dir : data_dirs) {
    for (const fs::path& file : entry_files(dir / "thumbnailers")) {
      // The name is noted before the entry is read. An entry in an earlier folder thus hides later
      // ones of that name even when it is unreadable, serves other types or lacks its program.
      if (!seen.insert(file.filename().string()).second) continue;
      auto entry = read_entry(file);
      if (!entry) continue;
      if (std::find(entry->mime_types.begin(), entry->mime_types.end(), wanted) ==
          entry->mime_types.end())
        continue;
      if (!entry->try_exec.empty() && !resolve_program(entry->try_exec)) continue;
      auto exec = split_exec(entry->exec);
      if (!exec || exec->empty()) continue;
      auto program = resolve_program(exec->front());
      if (!program) continue;
      return Thumbnailer{file, std::move(*exec), *program};
    }
  }
  return std::nullopt;
}

// With the key and the process id in the name, two processes at work on the same file get separate
// folders, and first_png does not pick up the other's output.
fs::path thumbnailer_folder(const fs::path& cache_dir, const std::string& key, long process_id) {
  return util::temporary_path(cache_dir / ("thumbnailer-" + key), process_id);
}

util::Result<RgbImage> system_thumbnail(const ThumbCache& cache, const fs::path& file,
                                        const std::string& key) {
  auto fail = [&](util::Error cause) {
    return cause.context(fmt::format("no preview for {}", file.string()));
  };
  std::vector<fs::path> dirs = cache.effective_data_dirs();
  std::string mime = mime_type_of(file, dirs);

  // Kept while the system's thumbnailers are tried. It is reported only if there is none for the
  // type; the failure of a thumbnailer that was run takes its place.
  std::optional<util::Error> document_error;
  if (const char* loader = document_loader(mime)) {
    auto picture = decode_with(loader, file, kThumbSide);
    if (picture.ok()) return picture;
    document_error = std::move(picture).error();
  }

  auto thumbnailer = find_thumbnailer(mime, dirs);
  if (!thumbnailer) {
    if (document_error) return fail(*document_error);
    return fail(util::Error(fmt::format("no thumbnailer for {}", mime)));
  }
  auto picture =
      run_thumbnailer(*thumbnailer, file, thumbnailer_folder(cache.dir, key, ::getpid()));
  if (!picture.ok()) return fail(std::move(picture).error());
  return picture;
}

}  // namespace thumbs::detail
