/*
 * Turns the arguments into a CommandLine or, when CLI11 throws, into the exit status that main
 * returns before anything else starts.
 */
#include "app/cli.h"

#include <string>

#include <CLI/CLI.hpp>

#include "ui/version.h"

namespace app {

namespace {

constexpr const char* kLibraryHelp =
    "Library folder (Orlith format), created when missing, used for this run only and not "
    "remembered. Without it: the library the settings file names (the last one opened without "
    "--library), else `~/Pictures/Velloran Library`, which imports `~/Pictures/Orlith Library` "
    "once when it is first created";

// An empty path would be the current folder.
std::string refuse_empty(std::string& value) {
  // For a CLI11 validator a non-empty result is the error message and an empty one means the value
  // passes.
  return value.empty() ? "the library path is empty" : "";
}

}  // namespace

std::variant<CommandLine, int> parse_command_line(int argc, const char* const* argv) {
  CLI::App app{"Visual bookmark library", "velloran"};
  app.set_version_flag("-V,--version", "velloran " + std::string(core::kVersion));
  std::string library;
  auto* option = app.add_option("--library", library, kLibraryHelp)
                     ->type_name("<LIBRARY>")
                     ->check(CLI::Validator(refuse_empty, ""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version arrive here too: CLI11 throws them as ParseError, and exit() prints the
    // text and gives 0 for them.
    return app.exit(e);
  }
  CommandLine line;
  // Unset must stay distinct from given, since launch_options derives both of its flags from it.
  if (option->count() > 0) line.library = std::filesystem::path(library);
  return line;
}

}  // namespace app
