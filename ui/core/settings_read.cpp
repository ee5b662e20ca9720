// Reading the settings file: what can be read of it stands, each value that cannot takes its
// default, and every fault is named.
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "library/util/folders.h"
#include "ui/core/prefs_json.h"
#include "ui/core/settings.h"

namespace settings {

namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_known_top_key(std::string_view key) {
  return key == "library" || key == "orlithImportedAt" || key == "prefs" ||
         key == "clipModelSource";
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One "key": value pair of an object, its value still as text.
struct Member {
  std::string key;
  std::string_view value;
};

// Takes the text of an object apart member by member without reading the values, so that a
// value that cannot be read (not JSON, a number out of range, a NUL byte) costs that value
// alone. A value runs to the next comma or closing brace outside strings and brackets.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_byte_order_mark() {
    if (text_.substr(pos_).starts_with(kByteOrderMark)) pos_ += kByteOrderMark.size();
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool at_end() const { return pos_ >= text_.size(); }

  // The members of the object that starts here, in order; nothing when no object starts here.
  // Faults in its form go to `faults`, each after `where`.
  std::optional<std::vector<Member>> object(const std::string& where,
                                            std::vector<std::string>& faults) {
    skip_space();
    if (at_end() || text_[pos_] != '{') return std::nullopt;
    ++pos_;
    std::vector<Member> members;
    bool after_comma = false;
    for (;;) {
      skip_space();
      if (at_end()) {
        faults.push_back(where + "cut short");
        return members;
      }
      if (text_[pos_] == '}') {
        if (after_comma) faults.push_back(where + "a comma before the closing brace");
        ++pos_;
        return members;
      }
      std::optional<std::string> key = read_key();
      skip_space();
      if (key && !at_end() && text_[pos_] == ':') {
        ++pos_;
      } else {
        key.reset();
      }
      std::string_view value = skip_value();
      if (key) {
        members.push_back({std::move(*key), value});
      } else {
        faults.push_back(where + "a member that is not \"key\": value");
      }
      skip_space();
      after_comma = !at_end() && text_[pos_] == ',';
      if (after_comma) ++pos_;
    }
  }

 private:
  // Moves past the string that starts here; false when the text ends before it does.
  bool skip_string() {
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '\\') {
        if (pos_ == text_.size()) return false;
        ++pos_;
      } else if (c == '"') {
        return true;
      }
    }
    return false;
  }

  std::optional<std::string> read_key() {
    const size_t start = pos_;
    if (at_end() || text_[pos_] != '"' || !skip_string()) return std::nullopt;
    const std::string_view quoted = text_.substr(start, pos_ - start);
    if (quoted.find('\0') != std::string_view::npos) return std::nullopt;
    json key = json::parse(quoted.begin(), quoted.end(), nullptr, /*allow_exceptions=*/false);
    if (!key.is_string()) return std::nullopt;
    return key.get<std::string>();
  }

  // Moves to the end of the value that starts here; its text without the space around it.
  std::string_view skip_value() {
    skip_space();
    const size_t start = pos_;
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (!skip_string()) break;
        continue;
      }
      if (depth == 0 && (c == ',' || c == '}')) break;
      if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && depth > 0) {
        --depth;
      }
      ++pos_;
    }
    size_t end = pos_;
    while (end > start && is_space(text_[end - 1])) --end;
    return text_.substr(start, end - start);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// One value as JSON; nothing when it is not exactly one JSON value. The JSON reader would end
// its input at a NUL byte, which can never be part of valid JSON text.
std::optional<json> read_value(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Sets one known top-level key other than "prefs"; the fault when its value has no place there.
std::optional<std::string> read_top(std::string_view key, const json& value, Settings& out) {
  const char* wrong_type = "a value of the wrong type";
  if (key == "library") {
    if (value.is_null()) {
      out.library.reset();
    } else if (!value.is_string()) {
      return wrong_type;
    } else if (value.get_ref<const std::string&>().empty()) {
      // Never the current folder.
      return "an empty path";
    } else {
      out.library = fs::path(value.get<std::string>());
    }
  } else if (key == "orlithImportedAt") {
    if (value.is_null()) {
      out.orlithImportedAt.reset();
    } else if (value.is_number()) {
      out.orlithImportedAt = value.get<double>();
    } else {
      return wrong_type;
    }
  } else if (key == "clipModelSource") {
    if (value.is_null()) {
      out.clipModelSource.reset();
    } else if (value.is_string()) {
      out.clipModelSource = value.get<std::string>();
    } else {
      return wrong_type;
    }
  }
  return std::nullopt;
}

void read_prefs(std::string_view text, Reading& out) {
  Scanner scanner(text);
  auto members = scanner.object("prefs: ", out.faults);
  if (!members) {
    out.faults.push_back(read_value(text) ? "prefs: a value of the wrong type"
                                          : "prefs: cannot be read");
    return;
  }
  scanner.skip_space();
  if (!scanner.at_end()) out.faults.push_back("prefs: text after the object");
  std::set<std::string> seen;
  for (const Member& member : *members) {
    const std::string where = "prefs." + member.key + ": ";
    const bool known = prefs::is_known_key(member.key);
    if (known && !seen.insert(member.key).second) out.faults.push_back(where + "given twice");
    auto value = read_value(member.value);
    if (!value) {
      out.faults.push_back(where + "cannot be read");
    } else if (known && !prefs::read_pref(member.key, *value, out.settings.prefs)) {
      out.faults.push_back(where + "a value of the wrong type");
    }
  }
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

Reading parse(std::string_view text) {
  Reading out;
  Scanner scanner(text);
  scanner.skip_byte_order_mark();
  auto members = scanner.object("", out.faults);
  if (!members) {
    out.faults.push_back("not a JSON object");
    return out;
  }
  scanner.skip_space();
  if (!scanner.at_end()) out.faults.push_back("text after the object");
  std::set<std::string> seen;
  for (const Member& member : *members) {
    const std::string where = member.key + ": ";
    const bool known = is_known_top_key(member.key);
    if (known && !seen.insert(member.key).second) out.faults.push_back(where + "given twice");
    if (member.key == "prefs") {
      read_prefs(member.value, out);
      continue;
    }
    auto value = read_value(member.value);
    if (!value) {
      out.faults.push_back(where + "cannot be read");
    } else if (known) {
      if (auto fault = read_top(member.key, *value, out.settings)) {
        out.faults.push_back(where + *fault);
      }
    }
  }
  return out;
}

Reading read() {
  const fs::path file = path();
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return {};
  auto text = read_file(file);
  if (!text) {
    Reading out;
    out.faults.push_back("the file cannot be read");
    return out;
  }
  return parse(*text);
}

Settings Settings::load() {
  return read().settings;
}

fs::path path() {
  return util::folders::config_dir() / "settings.json";
}

fs::path broken_path() {
  return fs::path(path().native() + ".broken");
}

fs::path default_library() {
  return util::folders::default_library();
}

}  // namespace settings
