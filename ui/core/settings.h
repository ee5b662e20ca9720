// The settings file: the last library, the time of the last Orlith import, the preferences and
// the image-text model's download root.
// Each writer reads the whole file, changes its part and writes it back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

  // The file's record; the defaults when it is missing or damaged in any way. Never fails.
  static Settings load();
  // Replaces the file as a whole (never leaving a half-written one); failures are logged.
  void save() const;
};

// The config folder's "settings.json".
fs::path path();
// ~/Pictures/Velloran Library
fs::path default_library();

// The record in `text`; nothing when it is not JSON, has anything after the value, gives a
// known key twice in one object, or a known key holds a value of the wrong type.
std::optional<Settings> parse(std::string_view text);
// The written form: two-space pretty JSON, keys in file order, no final line break.
util::Result<std::string> encode(const Settings& settings);

// Records `folder` as the last library.
void remember_library(const fs::path& folder);
// Records now as the time of the last Orlith import.
void mark_orlith_imported();

}  // namespace settings
