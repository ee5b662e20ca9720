// The texts and choices of the settings sheet's Intelligence page: the progress texts of the
// on-device features and, per AI provider, its card's title, description and trailing control.
// Pure functions of what the page read from the intelligence entity and the preferences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "library/ai.h"
#include "library/clip/files.h"
#include "ui/intel/model_state.h"
#include "ui/intel/pump_progress.h"

namespace overlays {

// How far a pump is: the items done, and the total by kind (pictures, videos, documents).
using Progress = intel::PumpProgress;

// The description of "Instant AI": what reading the pictures has done so far, naming the kinds
// it counts ("Reading pictures and videos: 3 of 7.", "Every picture read (9)."); while it is on
// without the text engine's English data (`text_data` false), that no text is read and why.
std::string reading_text(bool instant_ai, Progress reading, bool text_data);

// Said by "Instant AI" while no text can be read in pictures.
inline constexpr const char* kNoTextData =
    "Text in pictures is not read: Tesseract's English data is missing (install "
    "tesseract-ocr-eng).";

// The description of "Search by Meaning", naming the kinds indexed as `reading_text` does.
// `state` is nothing when there is no intelligence entity; `model_bytes` is the size of the model's
// files together, told before a download. The download's percentage is truncated and sizes are
// shown in whole megabytes.
std::string model_text(const std::optional<intel::ModelState>& state, bool search_by_meaning,
                       Progress embedding, uint64_t model_bytes = clip::kDefaultSourceBytes);

// "Claude Subscription", "ChatGPT Subscription", "Claude API Key".
std::string_view provider_title(ai::Provider provider);
// The provider's name inside element ids: "ClaudeCode", "Codex", "ClaudeApi".
std::string_view provider_id_name(ai::Provider provider);
// Where "Get Claude Code" and "Get Codex" lead.
std::string_view provider_download_page(ai::Provider provider);

// What one provider card shows.
struct ProviderCard {
  ai::Provider provider = ai::Provider::ClaudeCode;
  ai::Status status;
  // The provider requests would use now.
  std::optional<ai::Provider> active;
  // The `aiProvider` preference.
  std::optional<ai::Provider> chosen;
  std::optional<ai::Provider> signing_in;
  std::optional<std::pair<ai::Provider, std::string>> sign_in_error;
};

// Installed and signed in.
bool provider_ready(const ai::Status& status);

std::string provider_description(const ProviderCard& card);

// The card's trailing control.
enum class ProviderControl {
  InUse,    // the badge "In Use · Auto" or "In Use"
  Use,      // "Use"
  Waiting,  // "Waiting…" while its sign-in runs
  SignIn,   // "Sign In…"
  Get,      // "Get Claude Code" or "Get Codex"
  None,
};
ProviderControl provider_control(const ProviderCard& card);
// The in-use badge's text: "In Use · Auto" while no provider is chosen, else "In Use".
std::string_view in_use_text(const ProviderCard& card);

}  // namespace overlays
