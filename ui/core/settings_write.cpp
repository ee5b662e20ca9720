// Writing the settings file: the whole record, replaced in one step.
#include <cmath>
#include <system_error>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "library/util/atomic_file.h"
#include "library/util/clock.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs_json.h"
#include "ui/core/settings.h"

namespace settings {

namespace {

auto logger() {
  return core::log_target("velloran::settings");
}

// A file that could not be read whole goes aside before it is replaced, so that nothing of it
// is lost; false when it is still in the way.
bool set_damaged_file_aside(const fs::path& file) {
  if (read().faults.empty()) return true;
  const fs::path kept = broken_path();
  std::error_code ec;
  fs::rename(file, kept, ec);
  if (ec) {
    logger()->warn("could not keep the damaged settings file as {}: {}", kept.string(),
                   ec.message());
    return false;
  }
  logger()->warn("kept the damaged settings file as {}", kept.string());
  return true;
}

}  // namespace

util::Result<std::string> encode(const Settings& settings) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["library"] = settings.library ? nlohmann::ordered_json(settings.library->string())
                                    : nlohmann::ordered_json(nullptr);
  if (settings.orlithImportedAt && std::isfinite(*settings.orlithImportedAt)) {
    out["orlithImportedAt"] = *settings.orlithImportedAt;
  } else {
    out["orlithImportedAt"] = nullptr;
  }
  out["prefs"] = prefs::to_json(settings.prefs);
  // Written only when set: most files never name a download root.
  if (settings.clipModelSource) out["clipModelSource"] = *settings.clipModelSource;
  try {
    return out.dump(2);
  } catch (const nlohmann::json::type_error&) {
    // The only text that may not be UTF-8 is a folder path.
    return util::Error("path contains invalid UTF-8 characters");
  }
}

void Settings::save() const {
  auto text = encode(*this);
  if (!text) {
    logger()->warn("could not encode settings: {}", text.error().full());
    return;
  }
  const fs::path file = path();
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  if (!set_damaged_file_aside(file)) return;
  if (auto st = util::replace_file(file, *text); !st) {
    logger()->warn("could not save settings: {}", st.error().full());
  }
}

void remember_library(const fs::path& folder) {
  Settings s = Settings::load();
  s.library = folder;
  s.save();
}

void mark_orlith_imported() {
  Settings s = Settings::load();
  s.orlithImportedAt = util::now_seconds();
  s.save();
}

}  // namespace settings
