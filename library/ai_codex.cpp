// Asking Codex: its non-interactive exec mode, the picture passed by path, the answer read from
// the file it writes its last message to.
#include "library/ai.h"
#include "library/ai_internal.h"
#include "library/util/remove_guard.h"
#include "library/util/unicode.h"

namespace ai {

util::Result<std::string> ask_codex(const fs::path& picture, std::string_view prompt,
                                    const AskSettings& settings) {
  auto tool = find_cli("codex");
  if (!tool) return util::Error("Codex is not installed");
  // Declared before the child, so that the child is killed and reaped before its folder goes.
  VL_ASSIGN_OR_RETURN(auto folder, util::TempDir::create("velloran-ask-"));
  const fs::path answer_file = folder.path() / "answer.txt";

  util::process::Options options;
  options.program = *tool;
  options.args = {"exec",
                  "--skip-git-repo-check",
                  "--ephemeral",
                  "--sandbox",
                  "read-only",
                  "--color",
                  "never",
                  "--image",
                  picture.string(),
                  "--output-last-message",
                  answer_file.string(),
                  "--",
                  std::string(prompt)};
  options.env = detail::child_environment();
  options.cwd = folder.path();
  options.discard_out = true;
  options.output_cap = detail::kErrorOutputCap;
  auto child = util::process::Child::spawn(options);
  if (!child.ok()) return std::move(child).error().context("could not start Codex");

  VL_ASSIGN_OR_RETURN(auto outcome, wait_child(*child, settings.tool_limit, settings.stop));
  auto written = detail::read_bytes(answer_file);
  if (written.ok() && util::unicode::is_valid_utf8(*written)) {
    std::string answer = util::unicode::trim(*written);
    if (!answer.empty()) return answer;
  }
  if (outcome.exit_code == 0) return util::Error("Codex sent back no answer");
  return util::Error("Codex stopped: " + child_error_text(detail::error_output(outcome)));
}

}  // namespace ai
