// Launch at login on a Linux desktop: an XDG autostart entry that starts this program.
#pragma once

#include <filesystem>
#include <string>

#include "library/util/error.h"

namespace desktop {

namespace fs = std::filesystem;

// The autostart folder's "velloran.desktop".
fs::path autostart_entry_path();

// The entry's text for the program at `exe`; an error when the path holds a control character.
util::Result<std::string> autostart_entry(const fs::path& exe);

// The program a process runs, from its /proc link `exe_link` (/proc/self/exe for this one): the
// path it was started from, also after its file was replaced there by a rebuild or a package
// upgrade (the kernel then names it "<path> (deleted)"), so the entry starts the program now
// at that path. An error when the file is gone without a replacement.
util::Result<fs::path> program_path(const fs::path& exe_link);

// Writes the entry for `exe` when `on` (only when its text would change), else removes it.
util::Status set_launch_at_login(bool on, const fs::path& exe);
// The same for the running program.
util::Status set_launch_at_login(bool on);

// Only in a run started without --library: makes the entry match `on`; a failure is logged
// as the warning "launch at login: {}".
void apply_launch_at_login(bool on);

}  // namespace desktop
