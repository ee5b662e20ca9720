/*
 * Reduces the slot's state and the player's status to one overlay, the earliest matching check
 * winning.
 */
#include "ui/media/video_overlay.h"

namespace playback {

CentreOverlay centre_overlay(const VideoSlot& slot, const std::optional<video::Status>& status,
                             bool playing, const std::function<bool()>& tool_found) {
  const std::string* failure = slot.state.failure();
  if (!failure && status && status->failed()) failure = &status->text;
  if (failure) {
    // The text is copied, so the overlay does not depend on the slot or status that failure points
    // into.
    CentreOverlay::Message message{*failure, false, std::nullopt};
    if (failure->find("yt-dlp") != std::string::npos) message.install_hint = !tool_found();
    if (const auto* web = std::get_if<video::Source::Url>(&slot.media.value)) {
      message.page_address = web->address;
    }
    return {message};
  }
  if (slot.state.resolving()) return {CentreOverlay::Pill{std::string(kFinding)}};
  // Without a status neither this nor the disc applies, so the stage stays bare.
  if (status && !status->ready()) return {CentreOverlay::Pill{std::string(kLoading)}};
  if (status && status->ready() && !playing) return {CentreOverlay::PlayDisc{}};
  return {};
}

}  // namespace playback
