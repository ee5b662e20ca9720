/*
 * Works out each folder anew on every call: a test root wins, then the environment, then the
 * password database. The functions only build paths and create nothing on disk. The test root is
 * the one piece of shared state, kept behind a mutex.
 */
#include "library/util/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace util::folders {

namespace {
std::mutex& mutex() {
  static std::mutex m;
  return m;
}
std::optional<fs::path>& root_override() {
  static std::optional<fs::path> root;
  return root;
}
// Returns a copy, so the lock is released before the caller goes on; the mutex is not recursive.
std::optional<fs::path> current_override() {
  std::lock_guard lock(mutex());
  return root_override();
}
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as unset.
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}
// An XDG base folder: the variable when set to an absolute path, else home + fallback.
std::optional<fs::path> xdg(const char* var, const char* fallback) {
  // Under a test root the variable is skipped and home() gives the root, so root /t yields
  // /t/.config.
  if (!current_override()) {
    if (auto v = env(var); v && fs::path(*v).is_absolute()) return fs::path(*v);
  }
  auto h = home();
  if (!h) return std::nullopt;
  return *h / fallback;
}
}  // namespace

// The home folder the password database gives the user running us.
std::optional<fs::path> password_home() {
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || !*found->pw_dir)
    return std::nullopt;
  // pw_dir points into buffer, so it is copied before buffer goes away.
  fs::path dir(found->pw_dir);
  if (!dir.is_absolute()) return std::nullopt;
  return dir;
}

std::optional<fs::path> home() {
  if (auto root = current_override()) return *root;
  if (auto h = env("HOME"); h && fs::path(*h).is_absolute()) return fs::path(*h);
  return password_home();
}

fs::path config_dir() {
  auto base = xdg("XDG_CONFIG_HOME", ".config");
  return (base ? *base : fs::temp_directory_path()) / "velloran";
}

fs::path data_dir() {
  auto base = xdg("XDG_DATA_HOME", ".local/share");
  return (base ? *base : fs::temp_directory_path()) / "velloran";
}

fs::path cache_dir() {
  auto base = xdg("XDG_CACHE_HOME", ".cache");
  return (base ? *base : fs::temp_directory_path()) / "velloran";
}

fs::path default_library() {
  auto h = home();
  return (h ? *h : fs::temp_directory_path()) / "Pictures" / "Velloran Library";
}

std::optional<fs::path> default_orlith_library() {
  auto h = home();
  if (!h) return std::nullopt;
  return *h / "Pictures" / "Orlith Library";
}

fs::path autostart_dir() {
  auto base = xdg("XDG_CONFIG_HOME", ".config");
  return (base ? *base : fs::temp_directory_path()) / "autostart";
}

void set_root_for_testing(const fs::path& root) {
  std::lock_guard lock(mutex());
  root_override() = root;
}

void clear_root_for_testing() {
  std::lock_guard lock(mutex());
  root_override().reset();
}

}  // namespace util::folders
