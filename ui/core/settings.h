// The settings file: the last library, the time of the last Orlith import, the preferences and
// the image-text model's download root.
// Each writer reads the whole file, changes its part and writes it back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"
#include "ui/core/prefs.h"

namespace settings {

namespace fs = std::filesystem;

struct Settings {
  // The library of the last run started without --library.
  std::optional<fs::path> library;
  // Seconds since 1970 of the last import of the default Orlith library.
  std::optional<double> orlithImportedAt;
  prefs::Prefs prefs;
  // Where the image-text model's files are fetched from (a download root ending in
  // "resolve/main"); nothing: the public repository. VELLORAN_CLIP_MODEL_SOURCE overrides it.
  std::optional<std::string> clipModelSource;

  bool operator==(const Settings&) const = default;

  // The file's record as far as it can be read (see `read`). Never fails.
  static Settings load();
  // Replaces the file as a whole (never leaving a half-written one); failures are logged. A
  // file that could not be read whole is first moved aside to `broken_path`, and is not
  // replaced when that fails.
  void save() const;
};

// What reading the settings file gave.
struct Reading {
  // What could be read; every value that could not takes its default.
  Settings settings;
  // What could not be read, one line each in file order, such as
  // "prefs.searchByMeaning: a value of the wrong type"; empty when the file is missing or was
  // read whole.
  std::vector<std::string> faults;
};

// The config folder's "settings.json".
fs::path path();
// Where a damaged settings file is kept: "settings.json.broken" beside it.
fs::path broken_path();
// ~/Pictures/Velloran Library
fs::path default_library();

// The file at `path`. Missing: the defaults, without a fault. Not readable at all, or not
// holding an object: the defaults, with a fault.
Reading read();
// The record in `text`. A value that cannot be read (not JSON, a number out of range, a NUL
// byte, the wrong type, an empty library path) takes its default and the rest stands; a
// known key given twice keeps its last readable value; text after the object is skipped.
// Each of these is a fault.
Reading parse(std::string_view text);
// The written form: two-space pretty JSON, keys in file order, no final line break.
util::Result<std::string> encode(const Settings& settings);

// Records `folder` as the last library.
void remember_library(const fs::path& folder);
// Records now as the time of the last Orlith import.
void mark_orlith_imported();

}  // namespace settings
