/*
 * Turns launch at login on by writing a desktop entry and off by deleting it. For the running
 * program, the path comes from the /proc link, is escaped for the Exec line and placed in the
 * entry's text, and the file is replaced only if that text differs. Errors travel back as results
 * up to apply_launch_at_login, which logs them and goes on.
 */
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

// The link to the running program's file.
constexpr const char* kRunningProgram = "/proc/self/exe";
// What the kernel adds to that link's target once the file was removed or replaced.
constexpr std::string_view kReplacedMark = " (deleted)";

// One Exec argument: quoted, with the characters the quotes do not protect escaped, then
// escaped again as a desktop-entry value ("\" doubled, "%" as "%%").
util::Result<std::string> exec_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    // A line break in the path would end the Exec line and let the rest be read as further keys,
    // so such a path is refused, not escaped.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return util::Error("program path holds a control character: " + path);
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // The second pass works on the quoted text, so backslashes added by the first are doubled too:
  // /opt/a$b becomes "/opt/a\$b", then "/opt/a\\$b".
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
    // Removing a file that is not there sets no error, so switching off twice succeeds.
    fs::remove(entry, ec);
    if (ec) return util::Error("remove " + entry.string() + ": " + ec.message());
    return {};
  }
  VL_ASSIGN_OR_RETURN(std::string text, autostart_entry(exe));
  // A missing or unopenable entry reads as nullopt, which equals no text, so it goes on to be
  // written.
  if (read_text(entry) == text) return {};
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return util::Error("create " + entry.parent_path().string() + ": " + ec.message());
  return util::replace_file(entry, text);
}

util::Result<fs::path> program_path(const fs::path& exe_link) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(exe_link, ec);
  if (ec) return util::Error("find the program's path: " + ec.message());
  // Tested before the mark is looked for, so a program whose real name ends in " (deleted)" is
  // taken as it stands.
  if (fs::exists(exe, ec)) return exe;
  const std::string text = exe.string();
  if (text.ends_with(kReplacedMark)) {
    fs::path path = text.substr(0, text.size() - kReplacedMark.size());
    if (fs::is_regular_file(path, ec)) return path;
  }
  return util::Error("the program's file is gone: " + text);
}

util::Status set_launch_at_login(bool on) {
  // Removal needs no program path, so it works even when the program's file is gone.
  if (!on) return set_launch_at_login(false, fs::path());
  VL_ASSIGN_OR_RETURN(fs::path exe, program_path(kRunningProgram));
  return set_launch_at_login(true, exe);
}

void apply_launch_at_login(bool on) {
  if (!core::primary_run()) return;
  if (auto st = set_launch_at_login(on); !st) {
    core::log_target("velloran::desktop")->warn("launch at login: {}", st.error().message());
  }
}

}  // namespace desktop
