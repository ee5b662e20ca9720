// The info panel's AI section: "Describe" and "Art Prompt" for the shown item, the state of its
// last request (running, the prompt, or the failure), and who answers. The requests belong to
// the intelligence entity; this section only starts them and draws what it holds.
#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/desktop/copy.h"
#include "ui/info/info_ai.h"
#include "ui/info/info_panel.h"
#include "ui/info/info_pieces.h"
#include "ui/intel/intel.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kGap = 8;
constexpr float kButtonHeight = 32;
constexpr float kButtonRadius = 8;
// The washes are alphas of the ink colour: this one at rest, kButtonHover under the pointer.
constexpr float kButtonWash = 0.05f;
constexpr float kButtonHover = 0.09f;
constexpr float kButtonGap = 6;
constexpr float kButtonText = 12.5f;
constexpr float kButtonIcon = 13;
constexpr float kStateText = 12;
constexpr float kPromptPad = 10;
constexpr float kPromptRadius = 8;
constexpr float kPromptWash = 0.04f;
constexpr float kPromptHover = 0.07f;
constexpr float kPromptText = 12.5f;
constexpr float kPromptLineHeight = 18;
constexpr float kCreditText = 11;

// The two gaps of the credit line. The views point at string literals, so they stay valid for the
// whole run.
struct Credit {
  std::string_view who;
  std::string_view through;
};
// By provider, in the order claude-code, codex, claude-api.
constexpr std::array<Credit, 3> kCredits{{{"Claude Subscription", "Claude Code"},
                                          {"ChatGPT Subscription", "Codex"},
                                          {"Claude API Key", "the Claude API"}}};

// Gives ai_button its click. While the item's request runs the button is returned without a
// handler, so neither button can send a second one. `art` picks between a description (false) and
// an art prompt (true), and the item's id is copied into the command because the click comes after
// this draw.
Element ask_button(std::string id, bool art, const std::string& item, bool busy,
                   std::string_view label, std::string_view icon, const theme::Theme& theme,
                   const Send& send) {
  Element button = ai_button(std::move(id), busy, label, icon, theme);
  if (busy) return button;
  return button.on_click(click_sends(send, AskAi{item, art}));
}

}  // namespace

// The provider's enum value is the index into kCredits, so the table must keep the enum's order;
// at() throws for a value past its end. Index 1 reads "Answered by your ChatGPT Subscription
// through Codex. Only the thumbnail is sent."
std::string credit_line(ai::Provider provider) {
  const Credit& credit = kCredits.at(static_cast<size_t>(provider));
  return fmt::format("Answered by your {} through {}. Only the thumbnail is sent.", credit.who,
                     credit.through);
}

// Builds the look alone. Busy dims the label but leaves the icon grey as before, and returns ahead
// of the pointer cursor and the hover wash, so the button keeps its size and place in the row
// while it looks inactive.
Element ai_button(std::string id, bool busy, std::string_view label, std::string_view icon,
                  const theme::Theme& theme) {
  Element button = div()
                       .id(std::move(id))
                       .flex_1()
                       .h(kButtonHeight)
                       .rounded(kButtonRadius)
                       .bg(theme.color(palette::kInk).with_alpha(kButtonWash))
                       .flex_row()
                       .items_center()
                       .justify_center()
                       .gap(kButtonGap)
                       .text_size(kButtonText)
                       .text_color(theme.color(busy ? palette::kDimText : palette::kStrongText))
                       .child(icons::icon(icon, kButtonIcon)
                                  .text_color(theme.color(palette::kGreyText)))
                       .child(std::string(label));
  if (busy) return button;
  button.cursor_pointer();
  return widgets::hover_wash(std::move(button), theme, kButtonHover);
}

// Adds the whole section or nothing: without the intel global, its entity or an active provider it
// returns before the heading is made, so no empty "AI" section shows. The column is built first
// and joins `content` in the last statement.
void add_ai(Element& content, const records::Item& item, const theme::Theme& theme,
            const Send& send, kit::App& app) {
  const auto* handle = app.try_global<intel::IntelHandle>();
  if (!handle || !handle->intel) return;
  const intel::Intel& intel = handle->intel.read(app);
  const std::optional<ai::Provider> provider = intel.active_provider(app);
  if (!provider) return;

  // Jobs are keyed by item id, so a request running for another item neither disables these
  // buttons nor shows its state here.
  const auto found = intel.jobs().find(item.id);
  const intel::ClaudeJob* job = found == intel.jobs().end() ? nullptr : &found->second;
  // Only the two running states count as busy. After a failure or a finished prompt the buttons
  // work again, while the outcome stays drawn below them.
  const bool busy =
      job && (std::holds_alternative<intel::ClaudeJob::Describing>(job->state) ||
              std::holds_alternative<intel::ClaudeJob::WritingPrompt>(job->state));

  Element column =
      div()
          .id("info-ai")
          .flex_col()
          .gap(kGap)
          .child(div()
                     .flex_row()
                     .gap(kGap)
                     .child(ask_button("claude-describe", false, item.id, busy, "Describe",
                                       "sparkles", theme, send))
                     .child(ask_button("claude-art", true, item.id, busy, "Art Prompt", "pen",
                                       theme, send)));
  // An item without a job gets no state line, and the credit follows the buttons directly. A job
  // in a state other than the four tested below adds nothing either.
  if (job) {
    // Captures by reference, which holds because it is called only within this block, during the
    // draw.
    auto state_line = [&](std::string text, palette::Role colour) {
      return div()
          .id("info-ai-state")
          .text_size(kStateText)
          .text_color(theme.color(colour))
          .child(std::move(text));
    };
    if (std::holds_alternative<intel::ClaudeJob::Describing>(job->state)) {
      column.child(state_line("Describing\u2026", palette::kDimText));
    } else if (std::holds_alternative<intel::ClaudeJob::WritingPrompt>(job->state)) {
      column.child(state_line("Writing a prompt\u2026", palette::kDimText));
    } else if (const auto* failed = std::get_if<intel::ClaudeJob::Failed>(&job->state)) {
      column.child(state_line(failed->text, palette::kDanger));
    } else if (const auto* prompt = std::get_if<intel::ClaudeJob::Prompt>(&job->state)) {
      // The prompt box is its own copy button. CopyText takes the prompt and the notice as strings
      // of its own, so a click copies the text that was drawn even if the job has changed since.
      Element box =
          div()
              .id("info-art-prompt")
              .p(kPromptPad)
              .rounded(kPromptRadius)
              .bg(theme.color(palette::kInk).with_alpha(kPromptWash))
              .cursor_pointer()
              .text_size(kPromptText)
              .line_height(kPromptLineHeight)
              .text_color(theme.color(palette::kStrongText))
              .on_click(click_sends(send, CopyText{prompt->text,
                                                   std::string(copy::kCopiedThePrompt)}))
              .child(prompt->text);
      column.child(widgets::hover_wash(std::move(box), theme, kPromptHover));
    }
  }
  // Drawn in every state, so who answers and what is sent can be read before the first request.
  column.child(div()
                   .id("info-ai-credit")
                   .text_size(kCreditText)
                   .text_color(theme.color(palette::kDimText))
                   .child(credit_line(*provider)));
  content.child(section_heading("AI", theme)).child(std::move(column));
}

}  // namespace info
