// The preferences as the "prefs" object of the settings file, in both directions.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/core/prefs.h"

namespace prefs {

// Whether `key` is one of the preferences' keys.
bool is_known_key(std::string_view key);

// The object in file order; an empty list as [] and no provider as null.
nlohmann::ordered_json to_json(const Prefs& prefs);

// Sets the preference named `key` from `value`. False, leaving `prefs` as it was, when `key`
// is not one of the 16 or `value` has the wrong type (a flag given as a text, a list holding a
// number, a provider outside the three names).
bool read_pref(std::string_view key, const nlohmann::json& value, Prefs& prefs);

}  // namespace prefs
