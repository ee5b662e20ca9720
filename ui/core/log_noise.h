// The lines that the libraries under the program print as warnings or errors for what is only
// a missing optional part of the machine (a hardware video decoder that is not there, no sound
// server): they go to the log at debug level, shown with VELLORAN_LOG=debug, so that the
// default log holds the program's own lines and real warnings. One list, in log_noise.cpp.
#pragma once

#include <string_view>

namespace core {

// The log target of the lines that the media libraries (FFmpeg, and the hardware decoders it
// tries) print while a video opens.
inline constexpr const char* kMediaLogTarget = "ffmpeg";

// Whether `line`, logged under `target` ("qt" for Qt's uncategorised messages, kMediaLogTarget),
// is one of the known routine lines.
bool is_routine_line(std::string_view target, std::string_view line);

}  // namespace core
