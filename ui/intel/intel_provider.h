// The AI providers a user can choose, with their names in the settings file.
#pragma once

#include <optional>
#include <string_view>

namespace intel {

enum class Provider { ClaudeCode, Codex, ClaudeApi };

// "claude-code", "codex" or "claude-api".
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
  for (Provider p : {Provider::ClaudeCode, Provider::Codex, Provider::ClaudeApi}) {
    if (provider_name(p) == name) return p;
  }
  return std::nullopt;
}

}  // namespace intel
