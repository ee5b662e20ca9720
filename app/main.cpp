// The program's entry: log output, command line and launch options, then the application.
#include <variant>

#include "app/lib_cli.h"
#include "app/lib_run.h"
#include "ui/core/log_output.h"
#include "ui/core/settings.h"

int main(int argc, char** argv) {
  lib::setup_log_output();
  auto parsed = lib::parse_command_line(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& line = std::get<lib::CommandLine>(parsed);
  return lib::run_app(lib::launch_options(line.library, settings::Settings::load()));
}
