// Reading a file that comes from outside (a cache entry, a journal, a model file) without being
// held up by what stands in its place: a FIFO, a device or a folder is refused at the open, never
// waited on or read without end. Paths are the caller's; nothing is kept after a call returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "library/util/error.h"

namespace util {

// What a symbolic link at the path itself stands for: the file it names, or no file of the
// caller's (a read refuses it; a write replaces the link rather than the file it names).
enum class Links { Follow, NoFollow };

// The whole file as bytes, at most `limit` of them. Opened without blocking, so that a FIFO
// cannot hold the caller up; fails with the system's error (no context) when the file cannot be
// opened, is not a regular file (a folder: EISDIR; a link with `Links::NoFollow`: ELOOP), or holds
// more than `limit` bytes. A file that shrinks while it is read gives what it held.
Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t limit,
                                      Links links = Links::Follow);

}  // namespace util
