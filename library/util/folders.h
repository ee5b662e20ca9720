// Every folder the program uses, from one place (XDG on Linux); redirectable in tests.
#pragma once

#include <filesystem>
#include <optional>

namespace util::folders {

namespace fs = std::filesystem;

// The user's home folder: $HOME when it is an absolute path, else the password database's
// entry for the running user, else nothing (never a relative or shared folder).
std::optional<fs::path> home();

// $XDG_CONFIG_HOME/velloran (default ~/.config/velloran).
fs::path config_dir();
// $XDG_DATA_HOME/velloran (default ~/.local/share/velloran).
fs::path data_dir();
// $XDG_CACHE_HOME/velloran (default ~/.cache/velloran); the temporary folder's
// "velloran" folder when no home is known.
fs::path cache_dir();
// ~/Pictures/Velloran Library
fs::path default_library();
// ~/Pictures/Orlith Library, where Orlith keeps its library; nothing without a home folder.
std::optional<fs::path> default_orlith_library();
// $XDG_CONFIG_HOME/autostart
fs::path autostart_dir();

// Sends every folder above under `root` (home = root, XDG variables ignored)
// until `clear_override_for_testing`. Tests use this and never see the real home.
void set_root_for_testing(const fs::path& root);
void clear_root_for_testing();

}  // namespace util::folders
