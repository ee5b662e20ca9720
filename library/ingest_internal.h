// Private pieces shared by the ingest files: the temporary files of adds whose locks this
// process holds.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "library/util/file_offsets.h"

namespace ingest::internal {

// What an add's lock covers: the file's first byte. A clean-up asks for the whole file and so
// meets it. Readers that try any file as an SQLite database (libvips' whole-slide loader does,
// on every picture it is asked to sniff) lock bytes a gigabyte in and stay clear of it: with
// the whole file locked, each of them waited until SQLite gave up, half a second a try, and a
// thumbnail made while its add went on took one and a half seconds.
inline constexpr off_t kAddLockStart = 0;
inline constexpr off_t kAddLockLength = 1;

// Keeps `fd`, open on the temporary file at `temp` and holding its lock, until
// `settle_partial` (temp); the descriptor is then closed, and the lock goes with it.
void hold_partial(const std::filesystem::path& temp, int fd);

}  // namespace ingest::internal
