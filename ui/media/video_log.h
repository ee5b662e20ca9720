// What the media libraries print while a video opens (kit/stderr_lines.h), in the program's log
// under "ffmpeg": the known routine lines (ui/core/log_noise.h) at debug level, any other line,
// such as the first line of a real failure, as a warning.
#pragma once

namespace video {

// Installs the handler for the whole process; call once before the first video opens.
void route_decoder_lines();

}  // namespace video
