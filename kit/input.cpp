/*
 * Brings key texts and Qt key events into one Keystroke form, so that a binding and a key press
 * can be compared with ==. Keystroke::parse and keystroke_from_qt have to agree on the names of
 * keys: one given to an event but unknown to the parser could not be bound. match_candidates then
 * widens a typed keystroke to the spellings it may be bound under, while to_string and display
 * write a keystroke back as text.
 */
#include "kit/input.h"

#include <array>
#include <cctype>
#include <utility>

#include <QString>

namespace kit {
namespace {

constexpr std::array<std::string_view, 24> kNamedKeys = {
    "escape", "space", "enter", "tab", "backspace", "delete",   "left",   "right",
    "up",     "down",  "home",  "end", "pageup",    "pagedown", "insert", "f1",
    "f2",     "f3",    "f4",    "f5",  "f6",        "f7",       "f8",     "f9",
};
constexpr std::array<std::string_view, 3> kMoreNamedKeys = {"f10", "f11", "f12"};

// Shifted punctuation of the US layout: shifted character, then the key that types it.
constexpr std::array<std::pair<char, char>, 21> kShifted = {{
    {'~', '`'},  {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'},  {'%', '5'}, {'^', '6'},
    {'&', '7'},  {'*', '8'}, {'(', '9'}, {')', '0'}, {'_', '-'},  {'+', '='}, {':', ';'},
    {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'|', '\\'}, {'{', '['}, {'}', ']'},
}};

bool is_named_key(std::string_view k) {
  for (auto n : kNamedKeys)
    if (n == k) return true;
  for (auto n : kMoreNamedKeys)
    if (n == k) return true;
  return false;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Flags are only ever set, so order is free and a repeat changes nothing: "shift-ctrl-ctrl-a"
// equals "ctrl-shift-a". An unknown or empty name returns false, on which parse rejects the whole
// text.
bool set_modifier(Modifiers& m, std::string_view name) {
  std::string n = lower(name);
  // "cmd" is the spelling of Ctrl in key texts written before "ctrl" was; it still reads as Ctrl.
  if (n == "ctrl" || n == "control" || n == "secondary" || n == "cmd") {
    m.control = true;
  } else if (n == "alt" || n == "option") {
    m.alt = true;
  } else if (n == "shift") {
    m.shift = true;
  } else if (n == "super" || n == "win" || n == "meta") {
    m.meta = true;
  } else if (n == "fn") {
    m.function = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Splits the key off the end, then reads the rest as modifiers from the front: "Ctrl-Shift-L"
// gives the key "l" and the rest "Ctrl-Shift".
std::optional<Keystroke> Keystroke::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Keystroke ks;
  std::string_view rest = text;
  std::string_view key;
  if (rest == "-") {
    key = "-";
    rest = {};
  } else if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "--") {
    // In "ctrl--" the last dash is the key and the one before it the separator; dropping both
    // leaves "ctrl". A split at the last dash would find an empty key.
    key = "-";
    rest = rest.substr(0, rest.size() - 2);
  } else {
    auto dash = rest.rfind('-');
    if (dash == std::string_view::npos) {
      key = rest;
      rest = {};
    } else {
      key = rest.substr(dash + 1);
      rest = rest.substr(0, dash);
    }
  }
  while (!rest.empty()) {
    auto dash = rest.find('-');
    std::string_view mod = rest.substr(0, dash);
    if (!set_modifier(ks.modifiers, mod)) return std::nullopt;
    if (dash == std::string_view::npos) break;
    rest = rest.substr(dash + 1);
    // Catches an empty modifier, as in "ctrl--a", where the rest is "ctrl-".
    if (rest.empty()) return std::nullopt;
  }
  if (key.empty()) return std::nullopt;
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    // The space bar has to be written "space", the name keystroke_from_qt gives it.
    if (!std::isprint(c) || c == ' ') return std::nullopt;
    ks.key = lower(key);
  } else {
    ks.key = lower(key);
    if (!is_named_key(ks.key)) return std::nullopt;
  }
  return ks;
}

// The order and spelling are fixed, whatever was parsed: "shift-cmd-l" comes back as
// "ctrl-shift-l". With the key "-" the result is "ctrl--", which parse reads again.
std::string Keystroke::to_string() const {
  std::string out;
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.meta) out += "super-";
  if (modifiers.function) out += "fn-";
  return out + key;
}

std::string modifiers_text(const Modifiers& modifiers) {
  std::string out;
  if (modifiers.control) out += "Ctrl+";
  if (modifiers.alt) out += "Alt+";
  if (modifiers.shift) out += "Shift+";
  if (modifiers.meta) out += "Super+";
  return out;
}

std::string Keystroke::display() const {
  std::string out = modifiers_text(modifiers);
  if (key.size() == 1) {
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return out;
  }
  // The arrow keys by the arrows they carry, the others by their names.
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"escape", "Escape"},  {"space", "Space"},         {"enter", "Return"},
      {"tab", "Tab"},        {"backspace", "Backspace"}, {"delete", "Delete"},
      {"left", "\u2190"},    {"right", "\u2192"},        {"up", "\u2191"},
      {"down", "\u2193"},    {"home", "Home"},           {"end", "End"},
      {"pageup", "Page Up"}, {"pagedown", "Page Down"},  {"insert", "Insert"},
  };
  for (auto& [k, v] : kNames)
    if (k == key) return out + std::string(v);
  return out + lower(key).replace(0, 1, 1, 'F');
}

// A typed "shift-?" yields "shift-?", "?" and "shift-/"; a "?" without shift yields "?" and
// "shift-?". Other modifiers are carried along, and a key that is not a shifted character in
// kShifted, such as a letter, yields itself alone.
std::vector<Keystroke> Keystroke::match_candidates() const {
  std::vector<Keystroke> out{*this};
  if (key.size() != 1) return out;
  char c = key[0];
  for (auto [shifted, base] : kShifted) {
    if (c == shifted) {
      Keystroke plain = *this;
      plain.modifiers.shift = !modifiers.shift;
      out.push_back(plain);
      if (modifiers.shift) {
        Keystroke unshifted = *this;
        unshifted.key = std::string(1, base);
        out.push_back(unshifted);
      }
      break;
    }
  }
  return out;
}

// `function` keeps its default of false, as no Qt flag is read for it.
Modifiers modifiers_from_qt(int qt_modifiers) {
  Modifiers m;
  m.control = qt_modifiers & Qt::ControlModifier;
  m.alt = qt_modifiers & Qt::AltModifier;
  m.shift = qt_modifiers & Qt::ShiftModifier;
  m.meta = qt_modifiers & Qt::MetaModifier;
  return m;
}

// Tries the named keys, then the code ranges, and the typed text last. The code is preferred
// because a letter pressed with Ctrl usually types a control character.
std::optional<Keystroke> keystroke_from_qt(int qt_key, int qt_modifiers, std::string_view text) {
  Keystroke ks;
  ks.modifiers = modifiers_from_qt(qt_modifiers);
  switch (qt_key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_unknown:
      return std::nullopt;
    case Qt::Key_Escape:
      ks.key = "escape";
      return ks;
    // Needs its own case: Key_Space is 0x20 and would otherwise pass the printable range below as
    // " ", a key that parse refuses.
    case Qt::Key_Space:
      ks.key = "space";
      return ks;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ks.key = "enter";
      return ks;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; shift is already in the modifiers, so this becomes
    // "shift-tab".
    case Qt::Key_Backtab:
      ks.key = "tab";
      return ks;
    case Qt::Key_Backspace:
      ks.key = "backspace";
      return ks;
    case Qt::Key_Delete:
      ks.key = "delete";
      return ks;
    case Qt::Key_Left:
      ks.key = "left";
      return ks;
    case Qt::Key_Right:
      ks.key = "right";
      return ks;
    case Qt::Key_Up:
      ks.key = "up";
      return ks;
    case Qt::Key_Down:
      ks.key = "down";
      return ks;
    case Qt::Key_Home:
      ks.key = "home";
      return ks;
    case Qt::Key_End:
      ks.key = "end";
      return ks;
    case Qt::Key_PageUp:
      ks.key = "pageup";
      return ks;
    case Qt::Key_PageDown:
      ks.key = "pagedown";
      return ks;
    case Qt::Key_Insert:
      ks.key = "insert";
      return ks;
    default:
      break;
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
    ks.key = "f" + std::to_string(qt_key - Qt::Key_F1 + 1);
    return ks;
  }
  if (qt_key >= 0x20 && qt_key < 0x7f) {
    // Qt key codes of printable ASCII keys are the upper-case characters.
    ks.key = std::string(1, static_cast<char>(std::tolower(qt_key)));
    return ks;
  }
  // Serves keys outside ASCII, such as "é". The size counts UTF-16 units, so a character that
  // needs a surrogate pair is refused, as are an empty text and several characters.
  QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (t.size() == 1 && t[0].isPrint()) {
    ks.key = t.toLower().toStdString();
    return ks;
  }
  return std::nullopt;
}

}  // namespace kit
