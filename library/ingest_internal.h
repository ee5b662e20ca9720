// Private pieces shared by the ingest files: the temporary files of adds whose locks this
// process holds.
#pragma once

#include <filesystem>

namespace ingest::internal {

// Keeps `fd`, open on the temporary file at `temp` and holding its lock, until
// `settle_partial` (temp); the descriptor is then closed, and the lock goes with it.
void hold_partial(const std::filesystem::path& temp, int fd);

}  // namespace ingest::internal
