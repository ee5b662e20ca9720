/*
 * Settles what a start works with and opens the library. launch_options picks the folder,
 * open_library opens or creates it and reports the outcome, and on failure the two open_failure
 * functions word the returned OpenFailure for the alert box. launch runs open_library on another
 * thread while it sets the application up, so application state must stay out of that function.
 */
#include "app/start.h"

#include <algorithm>

#include <fmt/format.h>

#include "library/util/folders.h"
#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/log_target.h"
#include "ui/shell/shell_demo.h"

namespace app {

namespace {

auto logger() {
  return core::log_target("velloran::lib");
}

// Line breaks written as a backslash and a letter, so the failure stays one line whatever
// the path holds.
std::string one_line(std::string_view text) {
  // A path holding "a", a line feed and "b" comes out as a\nb in four visible characters.
  // Backslashes already in the text are left alone, so the result is for reading and can't be
  // turned back.
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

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

theme::Theme startup_theme(std::optional<std::string_view> demo) {
  // The UTF-8 check comes first, so demo_states is never handed malformed text.
  if (!demo || !util::unicode::is_valid_utf8(*demo)) return theme::Theme::dark();
  auto states = shell::demo_states(*demo);
  bool light = std::find(states.begin(), states.end(), "light") != states.end();
  return light ? theme::Theme::light() : theme::Theme::dark();
}

OpenedLibrary open_library(const fs::path& folder, std::FILE* err) {
  auto opened = store::Store::open_or_create(folder);
  if (!opened) {
    // The error is moved into the failure here, so everything below reads it from there and no
    // longer from `opened`.
    store::OpenFailure failure = store::explain_open_failure(folder, std::move(opened).error());
    const std::string& message = failure.error.message();
    // The log carries the chain of causes; the line on standard error only the message.
    logger()->error("cannot open library at {}: {}", folder.string(), failure.error.full());
    std::string line = fmt::format("cannot open library at {}: {}", folder.string(), message);
    std::fputs(("velloran: " + one_line(line) + "\n").c_str(), err);
    std::fflush(err);
    return failure;
  }
  // These names refer into `opened`, so the log line has to come before the move in the return
  // below; after it the store is moved from.
  const auto& [store, created] = *opened;
  logger()->info("{} library at {} ({})", created ? "created" : "opened", folder.string(),
                 core::count_items(store.library()->size()));
  return std::move(opened).value();
}

std::string open_failure_text(const fs::path& folder, store::OpenProblem problem) {
  std::string text =
      fmt::format("Velloran can't open the library in \u201c{}\u201d", folder.string());
  // Each named problem returns its own ending. Other leaves the switch and gets the bare sentence
  // with a full stop, leaving the cause to the detail text.
  switch (problem) {
    case store::OpenProblem::ReadOnlyDisk:
      return text + ": the folder is on a read-only disk.";
    case store::OpenProblem::ReadOnlyFolder:
      return text + ": the folder is read-only, so the library can't be written.";
    case store::OpenProblem::InUse:
      return text + ": another program is using the library.";
    case store::OpenProblem::NotALibrary:
      return text + ": its file library.sqlite is not a library or is damaged.";
    case store::OpenProblem::Other:
      break;
  }
  return text + ".";
}

std::string open_failure_detail(const store::OpenFailure& failure) {
  const util::Error& error = failure.error;
  // The two read-only cases are already put in words by the main text, so the outermost message is
  // dropped and just its causes are joined: causes "a" and "b" give "a: b". With no causes the
  // full error is used, which keeps the detail from being empty and makes front() below valid.
  bool said = failure.problem == store::OpenProblem::ReadOnlyDisk ||
              failure.problem == store::OpenProblem::ReadOnlyFolder;
  if (!said || error.causes().empty()) return error.full();
  std::string detail = error.causes().front();
  for (size_t i = 1; i < error.causes().size(); ++i) detail += ": " + error.causes()[i];
  return detail;
}

}  // namespace app
