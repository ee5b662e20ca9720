/*
 * Sends non-empty stderr lines to the media log, choosing the level line by line.
 */
#include "ui/media/video_log.h"

#include <string>
#include <string_view>

#include "kit/stderr_lines.h"
#include "ui/core/log_noise.h"
#include "ui/core/log_target.h"

namespace video {

void route_decoder_lines() {
  kit::set_stderr_line_handler([](std::string_view line) {
    if (line.empty()) return;
    auto logger = core::log_target(core::kMediaLogTarget);
    if (core::is_routine_line(core::kMediaLogTarget, line)) {
      // Passed as an argument, so braces in the line are not read as format fields.
      logger->debug("{}", line);
    } else {
      logger->warn("{}", line);
    }
  });
}

}  // namespace video
