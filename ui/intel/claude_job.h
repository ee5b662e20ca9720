// The state of one item's describe or art-prompt request, as the info panel shows it.
#pragma once

#include <string>
#include <variant>

namespace intel {

struct ClaudeJob {
  struct Describing {
    bool operator==(const Describing&) const = default;
  };
  struct WritingPrompt {
    bool operator==(const WritingPrompt&) const = default;
  };
  // The finished art prompt, kept for display and copying.
  struct Prompt {
    std::string text;
    bool operator==(const Prompt&) const = default;
  };
  // The failure text of the last request.
  struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Describing, WritingPrompt, Prompt, Failed> state;

  bool operator==(const ClaudeJob&) const = default;
};

}  // namespace intel
