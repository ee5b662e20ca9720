// The preferences as the "prefs" object of the settings file, in both directions.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/core/prefs.h"

namespace prefs {

// The 16 keys, in file order.
bool is_known_key(std::string_view key);

// The object in file order; an empty list as [] and no provider as null.
nlohmann::ordered_json to_json(const Prefs& prefs);

// Absent keys take their defaults and unknown keys are skipped; nothing when `object` is
// not an object or a known key holds a value of the wrong type.
std::optional<Prefs> from_json(const nlohmann::json& object);

}  // namespace prefs
