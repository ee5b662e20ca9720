#include "ui/desktop/autostart.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "library/util/atomic_file.h"
#include "library/util/folders.h"
#include "ui/core/log_target.h"
#include "ui/core/primary_run.h"

namespace desktop {

namespace {

// One Exec argument: quoted, with the characters the quotes do not protect escaped, then
// escaped again as a desktop-entry value ("\" doubled, "%" as "%%").
util::Result<std::string> exec_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return util::Error("program path holds a control character: " + path);
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

std::optional<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

fs::path autostart_entry_path() {
  return util::folders::autostart_dir() / "velloran.desktop";
}

util::Result<std::string> autostart_entry(const fs::path& exe) {
  VL_ASSIGN_OR_RETURN(std::string exec, exec_argument(exe.string()));
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velloran\n"
         "Comment=Visual bookmark library\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=velloran\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

util::Status set_launch_at_login(bool on, const fs::path& exe) {
  const fs::path entry = autostart_entry_path();
  std::error_code ec;
  if (!on) {
    fs::remove(entry, ec);
    if (ec) return util::Error("remove " + entry.string() + ": " + ec.message());
    return {};
  }
  VL_ASSIGN_OR_RETURN(std::string text, autostart_entry(exe));
  if (read_text(entry) == text) return {};
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return util::Error("create " + entry.parent_path().string() + ": " + ec.message());
  return util::replace_file(entry, text);
}

util::Status set_launch_at_login(bool on) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && on) return util::Error("find the program's path: " + ec.message());
  return set_launch_at_login(on, exe);
}

void apply_launch_at_login(bool on) {
  if (!lib::primary_run()) return;
  if (auto st = set_launch_at_login(on); !st) {
    lib::log_target("velloran::desktop")->warn("launch at login: {}", st.error().message());
  }
}

}  // namespace desktop
