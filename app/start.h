// Start-up: the launch options, the theme at launch and opening the library.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "library/store.h"
#include "library/util/error.h"
#include "ui/core/settings.h"
#include "ui/core/theme.h"

namespace app {

namespace fs = std::filesystem;

struct LaunchOptions {
  fs::path library;
  fs::path cache_dir;
  // A library created by this run may import the default Orlith library.
  bool import_orlith = false;
  // This run uses, and records, the remembered library.
  bool remember_library = false;
};

// The --library folder when given; else the settings' last library; else the default one.
// Both flags are true exactly when no --library was given.
LaunchOptions launch_options(const std::optional<fs::path>& library_arg,
                             const settings::Settings& settings);

// Light when one of the demo states (VELLORAN_DEMO) is exactly "light"; dark otherwise,
// also when the value is missing or not UTF-8.
theme::Theme startup_theme(std::optional<std::string_view> demo);

// The library opened, with whether this run created it; or why it could not be.
using OpenedLibrary = std::variant<std::pair<store::Store, bool>, store::OpenFailure>;

// Opens or creates the library and logs the result. On failure also writes the one line
// "velloran: cannot open library at {}: {}" to `err`, whose message says so when the folder
// cannot be written.
OpenedLibrary open_library(const fs::path& folder, std::FILE* err = stderr);

// What the box of a library that could not be opened says: the folder and the cause in words.
std::string open_failure_text(const fs::path& folder, store::OpenProblem problem);
// The box's secondary text: the error below the words that `open_failure_text` already says.
std::string open_failure_detail(const store::OpenFailure& failure);

}  // namespace app
