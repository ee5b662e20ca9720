// Reading the settings file: any fault gives the defaults for the whole file.
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/util/folders.h"
#include "ui/core/prefs_json.h"
#include "ui/core/settings.h"

namespace settings {

namespace {

using nlohmann::json;

bool is_known_top_key(std::string_view key) {
  return key == "library" || key == "orlithImportedAt" || key == "prefs" ||
         key == "clipModelSource";
}

// Spots a known key given twice in the top-level object or in its "prefs" object; the
// JSON reader itself keeps the last value silently.
class DuplicateKeys {
 public:
  bool found() const { return found_; }

  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames_.push_back({kind_of_new_object(), {}, {}});
        break;
      case json::parse_event_t::array_start:
        frames_.push_back({Kind::Other, {}, {}});
        break;
      case json::parse_event_t::key:
        on_key(parsed.get<std::string>());
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  }

 private:
  enum class Kind { Top, Prefs, Other };
  struct Frame {
    Kind kind;
    std::set<std::string> seen;
    std::string last_key;
  };

  Kind kind_of_new_object() const {
    if (frames_.empty()) return Kind::Top;
    const Frame& parent = frames_.back();
    if (parent.kind == Kind::Top && parent.last_key == "prefs") return Kind::Prefs;
    return Kind::Other;
  }

  void on_key(std::string key) {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    bool known = (frame.kind == Kind::Top && is_known_top_key(key)) ||
                 (frame.kind == Kind::Prefs && prefs::is_known_key(key));
    if (known && !frame.seen.insert(key).second) found_ = true;
    frame.last_key = std::move(key);
  }

  std::vector<Frame> frames_;
  bool found_ = false;
};

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<Settings> parse(std::string_view text) {
  // The JSON reader ends its input at a NUL byte and would take whatever follows for
  // nothing; a NUL can never be part of valid JSON text, in a string or between values.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  DuplicateKeys duplicates;
  json value = json::parse(
      text.begin(), text.end(),
      [&duplicates](int depth, json::parse_event_t event, json& parsed) {
        return duplicates(depth, event, parsed);
      },
      /*allow_exceptions=*/false);
  if (value.is_discarded() || duplicates.found() || !value.is_object()) return std::nullopt;

  Settings out;
  if (auto it = value.find("library"); it != value.end()) {
    if (it->is_string()) {
      out.library = fs::path(it->get<std::string>());
    } else if (!it->is_null()) {
      return std::nullopt;
    }
  }
  if (auto it = value.find("orlithImportedAt"); it != value.end()) {
    if (it->is_number()) {
      out.orlithImportedAt = it->get<double>();
    } else if (!it->is_null()) {
      return std::nullopt;
    }
  }
  if (auto it = value.find("clipModelSource"); it != value.end()) {
    if (it->is_string()) {
      out.clipModelSource = it->get<std::string>();
    } else if (!it->is_null()) {
      return std::nullopt;
    }
  }
  if (auto it = value.find("prefs"); it != value.end()) {
    auto prefs = prefs::from_json(*it);
    if (!prefs) return std::nullopt;
    out.prefs = std::move(*prefs);
  }
  return out;
}

Settings Settings::load() {
  auto text = read_file(path());
  if (!text) return Settings{};
  return parse(*text).value_or(Settings{});
}

fs::path path() {
  return util::folders::config_dir() / "settings.json";
}

fs::path default_library() {
  return util::folders::default_library();
}

}  // namespace settings
