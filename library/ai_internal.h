// Helpers shared by the ai_* modules: the environment, PATH and whole-file JSON reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ai::detail {

// The variable's value when it is set and not empty.
std::optional<std::string> env(const char* name);
// PATH's absolute entries in order; empty and relative entries (the current folder in
// disguise) are left out.
std::vector<std::filesystem::path> path_entries();
// The file parsed as JSON; nothing when it is missing, unreadable or not JSON.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);

}  // namespace ai::detail

#include "library/util/error.h"
#include "library/util/process.h"

namespace ai::detail {

// At most this much of a tool's error output is kept; its first line is what is shown.
inline constexpr size_t kErrorOutputCap = 1024 * 1024;

// The whole file; the system's error text (with its errno) when it cannot be read.
util::Result<std::string> read_bytes(const std::filesystem::path& path);
// Our environment with PATH replaced by `child_path()`.
std::vector<std::string> child_environment();
// The tool's error output as text: empty when it is not UTF-8 (unless it was cut at the cap).
std::string error_output(const util::process::Outcome& outcome);

}  // namespace ai::detail
