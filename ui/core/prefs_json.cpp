/*
 * Converts Prefs to and from the settings file's "prefs" object by walking one table, kFields. The
 * table's order is the order of the written keys, and its keys are the ones is_known_key and
 * read_pref accept. A row with a member pointer is handled as a boolean; the two rows without one
 * are told apart by key.
 */
#include "ui/core/prefs_json.h"

#include <array>
#include <utility>

namespace prefs {

namespace {

// Every preference in file order; the two that are not flags have no member here.
struct Field {
  std::string_view key;
  bool Prefs::*flag;
};

// The "ring" keys belong to the rail members. Renaming a key makes read_pref reject the old one,
// so files that hold it lose that preference to its default.
constexpr std::array<Field, 16> kFields{{
    {"launchAtLogin", &Prefs::launchAtLogin},
    {"menuBarIcon", &Prefs::menuBarIcon},
    {"closeTabAfterSaving", &Prefs::closeTabAfterSaving},
    {"launcherHotkey", &Prefs::launcherHotkey},
    {"shelfEnabled", &Prefs::shelfEnabled},
    {"shelfEdgeTrigger", &Prefs::shelfEdgeTrigger},
    {"shelfPinned", &Prefs::shelfPinned},
    {"ringEnabled", &Prefs::railEnabled},
    {"ringRequireModifier", &Prefs::railRequireModifier},
    {"ringBrowsersOnly", &Prefs::railBrowsersOnly},
    {"ringExcluded", nullptr},
    {"instantAi", &Prefs::instantAi},
    {"searchByMeaning", &Prefs::searchByMeaning},
    {"aiProvider", nullptr},
    {"allowAiApps", &Prefs::allowAiApps},
    {"allowScripts", &Prefs::allowScripts},
}};

bool read_list(const nlohmann::json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  // Filled apart from `out`, so that ["a", 1] fails at the number with the old list intact.
  std::vector<std::string> list;
  for (const auto& entry : value) {
    if (!entry.is_string()) return false;
    list.push_back(entry.get<std::string>());
  }
  out = std::move(list);
  return true;
}

bool read_provider(const nlohmann::json& value, std::optional<ai::Provider>& out) {
  // Null is a valid value that clears the provider; an unknown name fails and keeps the old one.
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_string()) return false;
  auto provider = ai::parse_provider(value.get_ref<const std::string&>());
  if (!provider) return false;
  out = provider;
  return true;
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
      for (const auto& id : prefs.railExcluded) out[key].push_back(id);
    } else if (prefs.aiProvider) {
      out[key] = std::string(ai::provider_name(*prefs.aiProvider));
    } else {
      out[key] = nullptr;
    }
  }
  return out;
}

bool read_pref(std::string_view key, const nlohmann::json& value, Prefs& prefs) {
  for (const auto& f : kFields) {
    if (f.key != key) continue;
    if (f.flag) {
      if (!value.is_boolean()) return false;
      prefs.*f.flag = value.get<bool>();
      return true;
    }
    if (f.key == "ringExcluded") return read_list(value, prefs.railExcluded);
    // Only "aiProvider" gets here. Another row without a flag needs its own branch here and in
    // to_json.
    return read_provider(value, prefs.aiProvider);
  }
  return false;
}

}  // namespace prefs
