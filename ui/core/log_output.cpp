#include "ui/core/log_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/spdlog.h>

namespace core {

namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// Writes the log to standard error through a descriptor of its own, taken when it is made: while
// the libraries' lines written to standard error are caught (kit/stderr_lines.h), the log's
// lines still go where they were going, rather than among those lines.
class StandardErrorSink : public spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex> {
 public:
  StandardErrorSink(std::FILE* file, spdlog::color_mode mode)
      : ansicolor_sink(file, mode), file_(file) {}
  ~StandardErrorSink() override {
    if (file_ != stderr) std::fclose(file_);
  }
  StandardErrorSink(const StandardErrorSink&) = delete;
  StandardErrorSink& operator=(const StandardErrorSink&) = delete;

  // A stream of its own over standard error, or standard error itself when none can be had.
  static std::FILE* open_stream() {
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return stderr;
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
      ::close(fd);
      return stderr;
    }
    return file;
  }

 private:
  std::FILE* file_;
};

}  // namespace

spdlog::color_mode log_color_mode(std::optional<std::string_view> no_color) {
  return no_color && !no_color->empty() ? spdlog::color_mode::never : spdlog::color_mode::automatic;
}

void setup_log_output() {
  auto sink = std::make_shared<StandardErrorSink>(StandardErrorSink::open_stream(),
                                                  log_color_mode(env("NO_COLOR")));
  spdlog::drop_all();
  auto logger = std::make_shared<spdlog::logger>(kLogName, sink);
  spdlog::set_default_logger(logger);
  spdlog::set_pattern("[%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n] %v", spdlog::pattern_time_type::utc);
  // Unknown level names in the filter are skipped, leaving "info" where it names none.
  spdlog::set_level(spdlog::level::info);
  auto filter = env("VELLORAN_LOG");
  spdlog::cfg::helpers::load_levels(filter && !filter->empty() ? std::string(*filter) : "info");
}

}  // namespace core
