/*
 * Puts the state of the on-device features and of the AI providers into words, and picks the
 * control of each provider card. Progress counts pass through one list of the kinds worth naming,
 * from which both the bare names and the counted names in the sentences are joined. For a card,
 * one readiness test feeds the description and the control, so the two agree on whether a provider
 * can be used. Nothing is kept between calls: each result follows from the arguments alone.
 */
#include "ui/overlays/settings/intelligence_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ui/core/count_text.h"

namespace overlays {

namespace {

// Decimal megabytes. The divisions by it are integer ones and drop the remainder, so 1,999,999
// bytes show as 1 MB.
constexpr uint64_t kBytesPerMegabyte = 1'000'000;

// The views point at string literals in `counted_kinds`, so copies of this struct may outlive that
// call.
struct KindCount {
  uint64_t count;
  std::string_view one;
  std::string_view many;
};

// The kinds a progress counts, in their order; pictures alone when it counts nothing.
std::vector<KindCount> counted_kinds(const Progress& progress) {
  std::vector<KindCount> kinds;
  // With nothing counted, pictures still go in, so a sentence always has a noun to name. With 0
  // pictures and 2 videos they stay out and only "videos" is named.
  if (progress.pictures > 0 || progress.total() == 0) {
    kinds.push_back({progress.pictures, "picture", "pictures"});
  }
  if (progress.videos > 0) kinds.push_back({progress.videos, "video", "videos"});
  if (progress.documents > 0) kinds.push_back({progress.documents, "document", "documents"});
  return kinds;
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before each part but the first. Of three parts, the second gets ", " (2
    // is not 3) and the third " and " (3 is 3); of two, the second gets " and ".
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

// The kinds counted by name: "picture and video", or "pictures and videos" with `plural`.
std::string kind_names(const Progress& progress, bool plural) {
  std::vector<std::string> names;
  for (const KindCount& kind : counted_kinds(progress)) {
    // The singular serves sentences that begin with "Every", the plural those that say what is
    // being read or indexed.
    names.emplace_back(plural ? kind.many : kind.one);
  }
  return joined(names);
}

// The kinds counted with their counts: "5 pictures and 1 video".
std::string kind_counts(const Progress& progress) {
  std::vector<std::string> counts;
  for (const KindCount& kind : counted_kinds(progress)) {
    counts.push_back(core::count_of(kind.count, kind.one, kind.many));
  }
  return joined(counts);
}

}  // namespace

// The switch is tested first, so the missing text data is mentioned only while the feature is on.
std::string reading_text(bool instant_ai, Progress reading, bool text_data) {
  if (!instant_ai) {
    return "Reads the text in pictures and tags what they show, on this computer.";
  }
  if (!text_data) return kNoTextData;
  const uint64_t total = reading.total();
  // A total of zero is not more than `done`, so an empty library takes the finished sentence
  // below, with "picture" as its noun.
  if (reading.done < total) {
    return fmt::format("Reading {}: {} of {}.", kind_names(reading, true),
                       core::count_text(reading.done), core::count_text(total));
  }
  return fmt::format("Every {} read ({}).", kind_names(reading, false), core::count_text(total));
}

// The tests run from the strongest reason to the weakest. The missing state must come first, as
// the later ones dereference it.
std::string model_text(const std::optional<intel::ModelState>& state, bool search_by_meaning,
                       Progress embedding, uint64_t model_bytes) {
  using intel::ModelState;
  if (!state) return "Local image search is not available in this window.";
  // The preference wins over the state: with the switch off the offer to download shows even while
  // the model is loading or ready.
  if (!search_by_meaning || state->is<ModelState::Off>()) {
    return fmt::format(
        "Describe a picture in the Launcher or Shelf. Downloads a {} MB model once; pictures "
        "and searches stay on this device. No AI account needed.",
        model_bytes / kBytesPerMegabyte);
  }
  if (const auto* d = state->get<ModelState::Downloading>()) {
    // The divisor is at least 1, so a download whose total is still 0 does not divide by zero.
    const double fraction =
        static_cast<double>(d->done) / static_cast<double>(std::max<uint64_t>(d->total, 1));
    // The cast drops the fraction: 199 of 200 bytes is 99.5 and shows as 99%, so 100% waits for
    // the last byte.
    const auto percent = static_cast<uint32_t>(fraction * 100.0);
    return fmt::format("Downloading the model: {}% of {} MB.", percent,
                       d->total / kBytesPerMegabyte);
  }
  if (state->is<ModelState::Loading>()) return "Preparing the model for this computer…";
  if (state->is<ModelState::Ready>()) {
    const uint64_t total = embedding.total();
    if (embedding.done < total) {
      return fmt::format("Ready. Indexing {}: {} of {}.", kind_names(embedding, true),
                         core::count_text(embedding.done), core::count_text(total));
    }
    return fmt::format("Ready. {} indexed for search in the Launcher and Shelf.",
                       kind_counts(embedding));
  }
  // Reached when no state above matched. The pointer is checked, so a state other than Failed
  // gives the bare prefix.
  const auto* failed = state->get<ModelState::Failed>();
  return "Could not set up: " + (failed ? failed->message : std::string());
}

std::string_view provider_title(ai::Provider provider) {
  switch (provider) {
    case ai::Provider::ClaudeCode:
      return "Claude Subscription";
    case ai::Provider::Codex:
      return "ChatGPT Subscription";
    case ai::Provider::ClaudeApi:
      return "Claude API Key";
  }
  // Reached only by a value outside the three enumerators, since each case returns.
  return "";
}

std::string_view provider_id_name(ai::Provider provider) {
  switch (provider) {
    case ai::Provider::ClaudeCode:
      return "ClaudeCode";
    case ai::Provider::Codex:
      return "Codex";
    case ai::Provider::ClaudeApi:
      return "ClaudeApi";
  }
  return "";
}

std::string_view provider_download_page(ai::Provider provider) {
  // Every provider but Codex gets the Claude Code page, the API key one too, though
  // `provider_control` never offers it a download.
  return provider == ai::Provider::Codex ? "https://github.com/openai/codex"
                                         : "https://docs.anthropic.com/en/docs/claude-code";
}

bool provider_ready(const ai::Status& status) {
  return status.installed && status.signed_in;
}

// Written in layers, each replacing the one before: first the text for the status, then a running
// sign-in, then a failed one.
std::string provider_description(const ProviderCard& card) {
  const ai::Status& s = card.status;
  const bool ready = provider_ready(s);
  const std::string account = s.account.value_or("");
  std::string text;
  switch (card.provider) {
    case ai::Provider::ClaudeCode:
    case ai::Provider::Codex:
      if (ready) {
        text = s.plan ? fmt::format("Signed in as {} · {} plan", account, *s.plan)
                      : fmt::format("Signed in with {}", account);
      } else if (card.provider == ai::Provider::ClaudeCode) {
        text = s.installed ? "Claude Code is installed but not signed in."
                           : "Uses your Claude Pro or Max plan through the Claude Code app.";
      } else {
        text = s.installed ? "Codex is installed but not signed in."
                           : "Uses your ChatGPT plan through the Codex app.";
      }
      break;
    case ai::Provider::ClaudeApi:
      if (!ready)
        text = "Billed to your own Anthropic account. Paste a key to use it.";
      else if (s.key_from_environment)
        text = "Taken from ANTHROPIC_API_KEY, billed to your Anthropic account.";
      else
        text = "Saved in your keyring, billed to your Anthropic account.";
      break;
  }
  // An empty optional equals no provider, so this holds only while a sign-in runs for this very
  // card.
  if (card.signing_in == card.provider) {
    text = card.provider == ai::Provider::ClaudeCode
               ? "Finish signing in in the terminal (type /login if asked)…"
               : "Finish signing in in your browser…";
  }
  // Last on purpose: an error of this provider replaces the other texts, even that of a ready
  // provider.
  if (card.sign_in_error && card.sign_in_error->first == card.provider) {
    text = card.sign_in_error->second;
  }
  return text;
}

// The order decides. Readiness comes before the sign-in, so a provider that became ready shows
// "Use" or its badge even if `signing_in` still names it.
ProviderControl provider_control(const ProviderCard& card) {
  const bool ready = provider_ready(card.status);
  if (ready && card.active == card.provider) return ProviderControl::InUse;
  if (ready) return ProviderControl::Use;
  if (card.signing_in == card.provider) return ProviderControl::Waiting;
  // An API key has no sign-in or download to offer; the card's description asks for a key to be
  // pasted instead.
  if (card.provider == ai::Provider::ClaudeApi) return ProviderControl::None;
  return card.status.installed ? ProviderControl::SignIn : ProviderControl::Get;
}

std::string_view in_use_text(const ProviderCard& card) {
  // Only the presence of a choice counts here; which provider was chosen is not compared with this
  // card's.
  return card.chosen ? "In Use" : "In Use · Auto";
}

}  // namespace overlays
