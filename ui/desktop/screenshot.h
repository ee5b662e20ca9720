// Interactive screenshots: the desktop portal when it answers, else an installed capture tool.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/util/error.h"

namespace screenshot {

namespace fs = std::filesystem;

// One capture tool: its program name and the arguments before the output file.
struct Tool {
  std::string program;
  std::vector<std::string> args;
};

// The tools tried in order when the portal does not answer.
std::vector<Tool> default_tools();

struct Options {
  // Ask org.freedesktop.portal.Screenshot first.
  bool use_portal = true;
  // How long an interactive portal capture may take before it counts as cancelled.
  std::chrono::milliseconds portal_wait{std::chrono::minutes(10)};
  // Folders searched for the tools; empty: the folders of $PATH.
  std::vector<fs::path> search_path;
  std::vector<Tool> tools = default_tools();
};

// How a capture ended.
struct Outcome {
  bool succeeded = false;  // the capture ran to its end (exit status 0, or the portal's success)
  bool no_tool = false;    // neither the portal answered nor a capture tool was found: none ran
};

// The first tool found in the search path, with its full program path.
std::optional<Tool> find_tool(const Options& options);

// Lets the user capture a window or an area into `file` (PNG) and waits until done. `no_tool`
// when there is no way to capture on this desktop; an error when the tool found could not be
// started; a capture that was cancelled or failed is not an error (the caller checks that
// `file` exists).
util::Result<Outcome> capture(const fs::path& file, const Options& options);

// The portal half alone: nothing when the portal does not answer (not installed, refused).
std::optional<Outcome> capture_with_portal(const fs::path& file, std::chrono::milliseconds wait);

}  // namespace screenshot
