// Video links: which addresses are videos, and the stream address a player can open.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/enrich.h"

namespace video {

enum class VideoKind {
  Direct,    // a media file the player opens unchanged
  Post,      // a page on a known video site; needs yt-dlp
  NotVideo,  // anything else
};

// What an address is, from its text alone. Never fails.
VideoKind classify(std::string_view address);

// Why no stream was found: no message means that yt-dlp is not installed.
struct StreamError {
  std::optional<std::string> message;
};
using StreamResult = std::variant<std::string, StreamError>;

struct StreamSettings {
  // How long yt-dlp may run before it is killed.
  std::chrono::milliseconds tool_deadline{25'000};
  // Where to look for yt-dlp; nothing means `tool_folders()`.
  std::optional<std::vector<std::filesystem::path>> tool_folders;
  // For the page read when yt-dlp gives nothing.
  enrich::FetchSettings fetch;
};

// The stream address of a video link: a direct file is its own stream; other links go
// through yt-dlp, with the page's video meta tags as the fallback. Blocks.
StreamResult stream_url(std::string_view address, const StreamSettings& settings = {});

// The folders searched for yt-dlp, in order: PATH's entries (an empty one is the current
// folder), then the usual install folders, then ~/.local/bin.
std::vector<std::filesystem::path> tool_folders();

// The absolute path of the first regular file named "yt-dlp" in `folders`.
std::optional<std::filesystem::path> find_yt_dlp(const std::vector<std::filesystem::path>& folders);

// yt-dlp as found in `tool_folders()`.
std::optional<std::filesystem::path> yt_dlp();

}  // namespace video
