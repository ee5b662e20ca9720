// The command line: `--library <LIBRARY>` and the generated help and version flags.
#pragma once

#include <filesystem>
#include <optional>
#include <variant>

namespace app {

struct CommandLine {
  // The library folder for this run only.
  std::optional<std::filesystem::path> library;
};

// The parsed arguments, or the exit status after the parser has printed help, the version
// ("velloran 0.1.0") or a usage error (an empty --library among them).
std::variant<CommandLine, int> parse_command_line(int argc, const char* const* argv);

}  // namespace app
