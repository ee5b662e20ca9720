/*
 * Wraps a kit player, which holds all the playback state; the methods forward to it and tidy what
 * it reports. `open` turns a source into a location and gives out a Player only when the kit
 * player opened, so the other methods use `player_` without a null test. Position, length and load
 * state are asked for anew at each call, and nothing is cached here.
 */
#include "ui/media/video_player.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace video {

std::optional<Player> Player::open(const Source& source, bool with_sound) {
  kit::VideoLocation location;
  if (const auto* url = std::get_if<Source::Url>(&source.value)) {
    location.address = url->address;
    location.headers = {{"User-Agent", std::string(kUserAgent)}};
  } else {
    location.file = std::get<Source::File>(source.value).path;
  }
  auto player = kit::VideoPlayer::open(location, with_sound);
  if (!player) return std::nullopt;
  return Player(std::move(player));
}

void Player::play() {
  const double d = duration();
  // With a length of 10 s, a play head at 9.96 goes back to 0 and one at 9.90 resumes; an unknown
  // length (NaN) skips the restart.
  if (std::isfinite(d) && d > 0 && current() >= d - kRestartThreshold) player_->seek(0);
  player_->play();
}

void Player::pause() { player_->pause(); }
bool Player::playing() const { return player_->playing(); }
bool Player::muted() const { return player_->muted(); }
void Player::set_muted(bool muted) { player_->set_muted(muted); }

double Player::current() const {
  const double t = player_->position();
  // The finite test comes first because std::max would hand a NaN position straight back.
  return std::isfinite(t) ? std::max(t, 0.0) : 0.0;
}

double Player::duration() const { return player_->duration(); }

bool Player::duration_known() const {
  const double d = duration();
  return std::isfinite(d) && d > 0;
}

void Player::seek(double seconds) { player_->seek(std::max(seconds, 0.0)); }

bool Player::seeking() const { return player_->seeking(); }

kit::VideoFrame Player::frame() const { return player_->frame(); }

Status Player::status() const {
  switch (player_->load()) {
    case kit::VideoLoad::Ready:
      return {Status::Kind::Ready, {}};
    case kit::VideoLoad::Failed: {
      std::string text = player_->error();
      if (text.empty()) text = kPlayFailed;
      return {Status::Kind::Failed, std::move(text)};
    }
    case kit::VideoLoad::Loading:
      // Falls through to the default Status, whose kind is Loading.
      break;
  }
  return {};
}

kit::Size Player::presentation_size() const { return player_->video_size(); }

void Player::on_copy_tool_missing(std::function<void()> handler) {
  player_->on_copy_tool_missing(std::move(handler));
}

}  // namespace video
