// The program's name as a person reads it (window titles, menus, messages, About), and how a
// window's title names what it shows. The command, its folders, logs and window class keep the
// lower-case "velloran".
#pragma once

#include <string>
#include <string_view>

namespace core {

inline constexpr const char* kDisplayName = "Velloran";

// "{what} — Velloran": a window's title, with what it shows first.
inline std::string window_title(std::string_view what) {
  return std::string(what) + " \u2014 " + kDisplayName;
}

}  // namespace core
