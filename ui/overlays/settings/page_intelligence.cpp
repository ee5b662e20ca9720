// The Intelligence page: the on-device features with their live progress, and one card per AI
// provider. Everything it shows is read afresh from the intelligence entity and the preferences
// on each render; without an entity it still draws, with zero counts and no providers.
#include "ui/core/palette.h"
#include "ui/overlays/settings/intelligence_handlers.h"
#include "ui/overlays/settings/provider_card.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/overlays/settings/settings_switches.h"
#include "ui/widgets/keycap.h"

namespace overlays {

namespace {

constexpr float kNoteText = 13;
constexpr float kNotePadTop = 8;
constexpr float kNotePadX = 4;

}  // namespace

kit::Element intelligence_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  IntelligenceView view = intelligence_view(in.app, in.current);

  std::vector<kit::Element> device;
  device.push_back(settings_row("Instant AI", view.reading, pref_switch(in, "pref-ai"), t));
  device.push_back(
      settings_row("Search by Meaning", view.model, pref_switch(in, "pref-meaning"), t));
  device.push_back(settings_row(
      "Colour Search", "Type a colour in the Launcher or the Shelf: blue, pink, white, #3366ff.",
      widgets::keycap("On", t), t));

  std::vector<kit::Element> cards;
  for (const ProviderCard& card : view.cards) {
    cards.push_back(provider_card(card, in.frame, t));
  }

  return page_column()
      .child(settings_section("cpu", "On This Device", std::move(device), t))
      .child(settings_spacer())
      .child(settings_section("sparkles", "AI Provider", std::move(cards), t))
      .child(kit::div()
                 .id("ai-note")
                 .pt(kNotePadTop)
                 .p_x(kNotePadX)
                 .text_size(kNoteText)
                 .text_color(t.color(palette::kGreyText))
                 .child("Describe and Art Prompt, in an item's Info, send only its thumbnail, and "
                        "only when you ask. Subscriptions run through the Claude Code and Codex "
                        "apps on this computer, which keep their own sign-in."));
}

}  // namespace overlays
