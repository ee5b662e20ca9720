// The program's entry: log output, command line and launch options, then the application.
#include <variant>

#include "app/cli.h"
#include "app/run.h"
#include "ui/core/log_output.h"
#include "ui/core/settings.h"

int main(int argc, char** argv) {
  core::setup_log_output();
  auto parsed = app::parse_command_line(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& line = std::get<app::CommandLine>(parsed);
  return app::run_app(app::launch_options(line.library, settings::Settings::load()));
}
