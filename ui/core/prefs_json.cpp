#include "ui/core/prefs_json.h"

#include <array>

namespace prefs {

namespace {

// Every preference in file order; the two that are not flags have no member here.
struct Field {
  std::string_view key;
  bool Prefs::*flag;
};

constexpr std::array<Field, 16> kFields{{
    {"launchAtLogin", &Prefs::launchAtLogin},
    {"menuBarIcon", &Prefs::menuBarIcon},
    {"closeTabAfterSaving", &Prefs::closeTabAfterSaving},
    {"launcherHotkey", &Prefs::launcherHotkey},
    {"shelfEnabled", &Prefs::shelfEnabled},
    {"shelfEdgeTrigger", &Prefs::shelfEdgeTrigger},
    {"shelfPinned", &Prefs::shelfPinned},
    {"ringEnabled", &Prefs::ringEnabled},
    {"ringRequireModifier", &Prefs::ringRequireModifier},
    {"ringBrowsersOnly", &Prefs::ringBrowsersOnly},
    {"ringExcluded", nullptr},
    {"instantAi", &Prefs::instantAi},
    {"searchByMeaning", &Prefs::searchByMeaning},
    {"aiProvider", nullptr},
    {"allowAiApps", &Prefs::allowAiApps},
    {"allowScripts", &Prefs::allowScripts},
}};

bool read_list(const nlohmann::json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  out.clear();
  for (const auto& entry : value) {
    if (!entry.is_string()) return false;
    out.push_back(entry.get<std::string>());
  }
  return true;
}

bool read_provider(const nlohmann::json& value, std::optional<intel::Provider>& out) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_string()) return false;
  out = intel::parse_provider(value.get_ref<const std::string&>());
  return out.has_value();
}

}  // namespace

bool is_known_key(std::string_view key) {
  for (const auto& f : kFields) {
    if (f.key == key) return true;
  }
  return false;
}

nlohmann::ordered_json to_json(const Prefs& prefs) {
  auto out = nlohmann::ordered_json::object();
  for (const auto& f : kFields) {
    const std::string key(f.key);
    if (f.flag) {
      out[key] = prefs.*f.flag;
    } else if (f.key == "ringExcluded") {
      out[key] = nlohmann::ordered_json::array();
      for (const auto& id : prefs.ringExcluded) out[key].push_back(id);
    } else if (prefs.aiProvider) {
      out[key] = std::string(intel::provider_name(*prefs.aiProvider));
    } else {
      out[key] = nullptr;
    }
  }
  return out;
}

std::optional<Prefs> from_json(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  Prefs prefs;
  for (const auto& f : kFields) {
    auto it = object.find(std::string(f.key));
    if (it == object.end()) continue;
    bool ok;
    if (f.flag) {
      ok = it->is_boolean();
      if (ok) prefs.*f.flag = it->get<bool>();
    } else if (f.key == "ringExcluded") {
      ok = read_list(*it, prefs.ringExcluded);
    } else {
      ok = read_provider(*it, prefs.aiProvider);
    }
    if (!ok) return std::nullopt;
  }
  return prefs;
}

}  // namespace prefs
