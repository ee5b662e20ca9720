/*
 * Builds the element tree of one provider's card from a ProviderCard value and the current frame.
 * provider_card puts the text column on the left and lets trailing_control choose the control on
 * the right from provider_control. For the Claude API provider the readiness of its status then
 * decides between a Remove button inside the text column and a key row below. Save goes out
 * through the frame's send function, while the other buttons call application handlers directly.
 * Nothing is kept between renders, so a changed status shows once the card is built again.
 */
#include "ui/overlays/settings/provider_card.h"

#include <string>
#include <utility>

#include "kit/text_input.h"
#include "ui/core/palette.h"
#include "ui/overlays/settings/intelligence_handlers.h"
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/widgets/icons.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kCardGap = 10;
constexpr float kBadgeHeight = 30;
constexpr float kBadgeGap = 6;
constexpr float kBadgePadX = 10;
constexpr float kBadgeRadius = 8;
constexpr float kBadgeIcon = 13;
constexpr float kBadgeText = 13;
constexpr int kBadgeWeight = 500;
constexpr float kWaitingText = 12.5f;
constexpr float kKeyRowGap = 10;
constexpr float kKeyFieldHeight = 30;
constexpr float kKeyFieldPadX = 10;
constexpr float kKeyFieldRadius = 8;
constexpr float kKeyFieldText = 13;

// Puts the provider's id name behind the prefix, so that the same kind of element has its own id
// on each provider's card. Both parts become std::string first, because two string_views cannot be
// joined with +.
std::string element_id(std::string_view prefix, ai::Provider provider) {
  return std::string(prefix) + std::string(provider_id_name(provider));
}

// The badge has no click listener: it only states that the provider is in use. flex_none and
// whitespace_nowrap keep it at its full width on one line, so the text column beside it is what
// gives way.
Element in_use_badge(const ProviderCard& card, const theme::Theme& t) {
  const kit::Hsla accent = t.color(palette::kAccent);
  return div()
      .id(element_id("ai-in-use-", card.provider))
      .flex_row()
      .flex_none()
      .items_center()
      .gap(kBadgeGap)
      .h(kBadgeHeight)
      .p_x(kBadgePadX)
      .rounded(kBadgeRadius)
      .bg(t.color(palette::kAccentWash))
      .text_color(accent)
      .child(icons::icon("check", kBadgeIcon).text_color(accent))
      .child(div()
                 .text_size(kBadgeText)
                 .font_weight(kBadgeWeight)
                 .whitespace_nowrap()
                 .child(std::string(in_use_text(card))));
}

// The listeners capture the provider by value and not `card`, which is a reference that may no
// longer be valid when a click arrives after the render.
Element trailing_control(const ProviderCard& card, const theme::Theme& t) {
  const ai::Provider p = card.provider;
  switch (provider_control(card)) {
    case ProviderControl::InUse:
      return in_use_badge(card, t);
    case ProviderControl::Use:
      return settings_button(element_id("ai-use-", p), "Use", false, t)
          .on_click([p](const kit::ClickEvent&, kit::Window&, kit::App& app) {
            use_provider(p, app);
          });
    // Plain dim text without a listener, so the card offers no command from this control while it
    // is in this state.
    case ProviderControl::Waiting:
      return div()
          .id(element_id("ai-waiting-", p))
          .flex_none()
          .text_size(kWaitingText)
          .text_color(t.color(palette::kDimText))
          .child("Waiting…");
    // The only button on the card that passes true for `accent`; the others are drawn plain.
    case ProviderControl::SignIn:
      return settings_button(element_id("ai-sign-in-", p), "Sign In…", true, t)
          .on_click([p](const kit::ClickEvent&, kit::Window&, kit::App& app) {
            sign_in_provider(p, app);
          });
    case ProviderControl::Get:
      // The label has two cases: Codex has its own, and any other provider that reaches this state
      // shows "Get Claude Code".
      return settings_button(element_id("ai-get-", p),
                             p == ai::Provider::Codex ? "Get Codex" : "Get Claude Code", false, t)
          .on_click([p](const kit::ClickEvent&, kit::Window&, kit::App& app) {
            open_provider_download(p, app);
          });
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point here when a control is added.
    case ProviderControl::None:
      break;
  }
  // An empty element stands in for the control, since the caller adds the result as a child
  // without checking it.
  return no_control();
}

// The masked key field and "Save", for the API key while no key is stored.
Element key_row(const SettingsFrame& frame, const theme::Theme& t) {
  // min_w(0) lets the field become narrower than its content, so a long key does not push the Save
  // button out of the row.
  Element field = div()
                      .id("ai-key-field")
                      .flex_row()
                      .flex_1()
                      .min_w(0)
                      .items_center()
                      .h(kKeyFieldHeight)
                      .p_x(kKeyFieldPadX)
                      .rounded(kKeyFieldRadius)
                      .bg(t.color(palette::kTextFieldBackground))
                      .border(1)
                      .border_color(t.color(palette::kFaintInk))
                      .text_size(kKeyFieldText)
                      .font_mono()
                      .text_color(t.color(palette::kStrongText));
  // The input entity can be empty, in which case the field is drawn as a bare box. child changes
  // `field` in place, so its result is not needed.
  if (frame.api_key_input)
    field.child(div().flex_1().min_w(0).child(kit::view(frame.api_key_input)));
  // SaveApiKey carries no text: the typed key stays in the input, and whatever carries out the
  // command has to read it from there.
  return div()
      .flex_row()
      .items_center()
      .gap(kKeyRowGap)
      .child(std::move(field))
      .child(settings_button("ai-save-key", "Save", false, t)
                 .on_click(settings_click(frame.send, SaveApiKey{})));
}

}  // namespace

Element provider_card(const ProviderCard& card, const SettingsFrame& frame,
                      const theme::Theme& t) {
  const bool api = card.provider == ai::Provider::ClaudeApi;
  // With `api`, this flag selects the extras. A ready key that was stored gives Remove, a key that
  // is not ready gives the key row, and a ready key from the environment gives neither. Other
  // providers get neither in any state.
  const bool ready = provider_ready(card.status);
  Element text = div()
                     .flex_col()
                     .flex_1()
                     .min_w(0)
                     .gap(kRowTextGap)
                     .child(div()
                                .text_size(kRowTitleSize)
                                .text_color(t.color(palette::kStrongText))
                                .child(std::string(provider_title(card.provider))))
                     .child(div()
                                .id(element_id("ai-about-", card.provider))
                                .text_size(kRowDescriptionSize)
                                .text_color(t.color(palette::kGreyText))
                                .child(provider_description(card)));
  // Only a stored key can be removed here; the environment's stays until it is unset.
  if (api && ready && !card.status.key_from_environment) {
    text.child(div().flex_row().child(
        settings_button("ai-forget-key", "Remove", false, t)
            .on_click([](const kit::ClickEvent&, kit::Window&, kit::App& app) {
              forget_api_key(app);
            })));
  }
  // `text` is moved into the box here, so anything that belongs in the text column, such as the
  // Remove button, has to be added before this point.
  Element card_box = div()
                         .id(element_id("ai-card-", card.provider))
                         .flex_col()
                         .gap(kCardGap)
                         .p_y(kRowPadY)
                         .p_x(kRowPadX)
                         .child(div()
                                    .flex_row()
                                    .items_center()
                                    .gap(kRowGap)
                                    .child(std::move(text))
                                    .child(trailing_control(card, t)));
  // Added after the first row of a column, so the key field appears below the title and control,
  // kCardGap away.
  if (api && !ready) card_box.child(key_row(frame, t));
  return card_box;
}

}  // namespace overlays
