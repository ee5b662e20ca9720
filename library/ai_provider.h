// The three AI providers, in the order of every provider list, with their stored names.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ai {

enum class Provider { ClaudeCode, Codex, ClaudeApi };

// Every provider, in order: claude-code, codex, claude-api.
inline constexpr std::array<Provider, 3> kProviders = {Provider::ClaudeCode, Provider::Codex,
                                                       Provider::ClaudeApi};

// "claude-code", "codex" or "claude-api": the name in the settings file.
constexpr std::string_view provider_name(Provider p) {
  switch (p) {
    case Provider::ClaudeCode:
      return "claude-code";
    case Provider::Codex:
      return "codex";
    case Provider::ClaudeApi:
      return "claude-api";
  }
  return "claude-code";
}

// The provider of that name; nothing for any other text.
constexpr std::optional<Provider> parse_provider(std::string_view name) {
  for (Provider p : kProviders) {
    if (provider_name(p) == name) return p;
  }
  return std::nullopt;
}

}  // namespace ai
