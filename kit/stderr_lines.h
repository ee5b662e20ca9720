// Lines that the libraries under kit write straight to the process's standard error while kit
// calls them (FFmpeg and the hardware decoders it tries while Qt's media backend opens a video):
// caught for the span of the call and handed, line by line, to a handler the application sets,
// which can put them in its log. Main thread only.
#pragma once

#include <functional>
#include <string_view>

namespace kit {

// Receives one caught line, without its line end. The default writes it back to standard error.
using StderrLineHandler = std::function<void(std::string_view line)>;

// Replaces the handler; an empty one brings the default back.
void set_stderr_line_handler(StderrLineHandler handler);

// Runs `work` with standard error going to a scratch file, then hands each line written there
// (by any thread meanwhile) to the handler. Without a scratch file it runs `work` as it is; a
// call within `work` runs its own work as it is too.
void catch_stderr_lines(const std::function<void()>& work);

}  // namespace kit
