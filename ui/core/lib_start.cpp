/*
 * Works out how a start is set up: the library folder and its options, the demo value and the
 * first theme, and opens the store. launch_options only makes choices; open_library acts on a
 * folder and reports a failure both to the log and to the stream it is given. AppPrefs reads and
 * replaces the application's Prefs global.
 */
#include "ui/core/lib_start.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "library/util/folders.h"
#include "library/util/unicode.h"
#include "ui/core/log_target.h"
#include "ui/shell/shell_demo.h"

namespace lib {

namespace {

auto logger() {
  return log_target("velloran::lib");
}

// Line breaks written as a backslash and a letter, so the failure stays one line whatever
// the path holds.
std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      // A backslash already in the text passes through unchanged, so the result is for reading and
      // cannot be reliably turned back.
      out += c;
    }
  }
  return out;
}

}  // namespace

// The argument wins over the folder in the settings, and that over the default. Only an argument
// turns import_orlith and remember_library off.
LaunchOptions launch_options(const std::optional<fs::path>& library_arg,
                             const settings::Settings& settings) {
  LaunchOptions options;
  if (library_arg) {
    options.library = *library_arg;
  } else if (settings.library) {
    options.library = *settings.library;
  } else {
    options.library = settings::default_library();
  }
  options.cache_dir = util::folders::cache_dir();
  options.import_orlith = !library_arg.has_value();
  options.remember_library = !library_arg.has_value();
  return options;
}

std::optional<std::string> demo_value() {
  const char* value = std::getenv("VELLORAN_DEMO");
  if (!value || !util::unicode::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<prefs::Prefs> AppPrefs::current() const {
  if (auto* p = app_.try_global<prefs::Prefs>()) return *p;
  return std::nullopt;
}

void AppPrefs::replace(prefs::Prefs prefs) {
  app_.set_global(std::move(prefs));
}

// Dark unless one of the demo states is exactly "light"; a missing or invalid value gives dark
// too.
theme::Theme startup_theme(std::optional<std::string_view> demo) {
  if (!demo || !util::unicode::is_valid_utf8(*demo)) return theme::Theme::dark();
  auto states = shell::demo_states(*demo);
  bool light = std::find(states.begin(), states.end(), "light") != states.end();
  return light ? theme::Theme::light() : theme::Theme::dark();
}

// The bool beside the store tells whether this call created the library or opened an existing one.
util::Result<std::pair<store::Store, bool>> open_library(const fs::path& folder, std::FILE* err) {
  auto opened = store::Store::open_or_create(folder);
  if (!opened) {
    const std::string& message = opened.error().message();
    // The log carries the chain of causes; the line on standard error only the message.
    logger()->error("cannot open library at {}: {}", folder.string(), opened.error().full());
    std::string line = fmt::format("cannot open library at {}: {}", folder.string(), message);
    // The whole line is escaped at once, since the folder and the message can both hold line
    // breaks; the closing one is added afterwards so that it stays real.
    std::fputs(("velloran: " + one_line(line) + "\n").c_str(), err);
    std::fflush(err);
    return std::move(opened).error();
  }
  const auto& [store, created] = *opened;
  logger()->info("{} library at {} ({} items)", created ? "created" : "opened", folder.string(),
                 store.library()->size());
  return opened;
}

}  // namespace lib
