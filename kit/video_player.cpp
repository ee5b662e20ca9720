#include "kit/video_player.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace kit {

namespace {

constexpr double kMsPerSecond = 1000;
constexpr const char* kBackendVariable = "QT_MEDIA_BACKEND";
constexpr const char* kBackend = "ffmpeg";

QString from_utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void choose_media_backend() {
  if (qEnvironmentVariableIsEmpty(kBackendVariable)) qputenv(kBackendVariable, kBackend);
}

struct VideoPlayer::State {
  QMediaPlayer player;
  QVideoSink sink;
  std::unique_ptr<QAudioOutput> audio;
  bool muted = false;  // kept here when there is no sound output
  // The first error, kept: the backend clears its error when asked to play again.
  std::optional<std::string> failure;
  QVideoFrame latest;
  uint64_t frames = 0;
  // The latest frame as a picture, made when first asked for.
  mutable QImage picture;
  mutable uint64_t picture_of = 0;
};

std::unique_ptr<VideoPlayer> VideoPlayer::open(const VideoLocation& location, bool with_sound) {
  QUrl url;
  if (!location.address.empty()) {
    // Text with a NUL byte cannot be an address.
    if (location.address.find('\0') != std::string::npos) return nullptr;
    url = QUrl(from_utf8(location.address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return nullptr;
  } else {
    if (location.file.empty() || location.file.find('\0') != std::string::npos) return nullptr;
    url = QUrl::fromLocalFile(QFileInfo(from_utf8(location.file)).absoluteFilePath());
    if (!url.isValid()) return nullptr;
  }
  choose_media_backend();
  auto state = std::make_unique<State>();
  State* s = state.get();
  QObject::connect(&s->sink, &QVideoSink::videoFrameChanged, &s->sink,
                   [s](const QVideoFrame& frame) {
                     if (!frame.isValid()) return;
                     s->latest = frame;
                     ++s->frames;
                   });
  QObject::connect(&s->player, &QMediaPlayer::errorOccurred, &s->player,
                   [s](QMediaPlayer::Error error, const QString& text) {
                     if (error != QMediaPlayer::NoError && !s->failure) {
                       s->failure = text.toStdString();
                     }
                   });
  s->player.setVideoSink(&s->sink);
  // Without any sound output (a server without audio) the backend crashes when given one, and
  // there is nothing to hear anyway: the video plays silently.
  if (with_sound && !QMediaDevices::defaultAudioOutput().isNull()) {
    s->audio = std::make_unique<QAudioOutput>();
    s->player.setAudioOutput(s->audio.get());
  }
  s->player.setSource(url);
  return std::unique_ptr<VideoPlayer>(new VideoPlayer(std::move(state)));
}

VideoPlayer::VideoPlayer(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoPlayer::~VideoPlayer() {
  state_->player.stop();
  state_->player.setVideoSink(nullptr);
  state_->player.setAudioOutput(nullptr);
}

void VideoPlayer::play() { state_->player.play(); }
void VideoPlayer::pause() { state_->player.pause(); }

bool VideoPlayer::playing() const {
  return state_->player.playbackState() == QMediaPlayer::PlayingState;
}

bool VideoPlayer::muted() const { return state_->audio ? state_->audio->isMuted() : state_->muted; }

void VideoPlayer::set_muted(bool muted) {
  if (state_->audio) state_->audio->setMuted(muted);
  state_->muted = muted;
}

double VideoPlayer::position() const {
  return static_cast<double>(state_->player.position()) / kMsPerSecond;
}

double VideoPlayer::duration() const {
  const qint64 ms = state_->player.duration();
  if (ms <= 0) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(ms) / kMsPerSecond;
}

void VideoPlayer::seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  state_->player.setPosition(static_cast<qint64>(std::llround(std::max(seconds, 0.0) * kMsPerSecond)));
}

VideoLoad VideoPlayer::load() const {
  if (state_->failure || state_->player.error() != QMediaPlayer::NoError) return VideoLoad::Failed;
  switch (state_->player.mediaStatus()) {
    case QMediaPlayer::InvalidMedia:
      return VideoLoad::Failed;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
      return VideoLoad::Ready;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
      break;
  }
  return VideoLoad::Loading;
}

std::string VideoPlayer::error() const {
  if (state_->failure) return *state_->failure;
  return state_->player.errorString().toStdString();
}

Size VideoPlayer::video_size() const {
  const QSize size = state_->sink.videoSize();
  if (size.isEmpty()) return {};
  return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

VideoFrame VideoPlayer::frame() const {
  if (state_->frames == 0) return {};
  if (state_->picture_of != state_->frames) {
    QImage image = state_->latest.toImage();
    if (!image.isNull()) {
      // The painter's fast path: 32-bit premultiplied pixels.
      if (image.format() != QImage::Format_ARGB32_Premultiplied &&
          image.format() != QImage::Format_RGB32) {
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
      }
      state_->picture = std::move(image);
    }
    state_->picture_of = state_->frames;
  }
  return state_->picture;
}

uint64_t VideoPlayer::frames_seen() const { return state_->frames; }

}  // namespace kit
