// The pieces of the info panel's AI section that stand on their own: one ask button and the
// credit line naming who answers.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "library/ai_provider.h"
#include "ui/core/theme.h"

namespace info {

// A button of the AI row, sharing the row equally, 32 px high: muted and without a pointer or
// hover look while `busy`. The caller adds the click handler when not busy.
kit::Element ai_button(std::string id, bool busy, std::string_view label, std::string_view icon,
                       const theme::Theme& theme);
// "Answered by your {} through {}. Only the thumbnail is sent." for the provider.
std::string credit_line(ai::Provider provider);

}  // namespace info
