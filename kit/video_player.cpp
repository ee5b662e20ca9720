#include "kit/video_player.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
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

// Qt 6.4's FFmpeg backend takes a file's length from its streams, and clamps every seek to that
// length. Matroska and WebM give a length only for the whole file, so such a file plays but
// reads as endless and cannot be moved in: the player plays a copy of its streams in a
// container whose streams carry their lengths (no decoding; a short wait before it loads).
constexpr char kMatroskaMagic[] = "\x1A\x45\xDF\xA3";  // the EBML header's id
constexpr const char* kCopyTool = "ffmpeg";
// The containers tried in turn: MP4 takes H.264, HEVC, AV1, VP9, AAC and Opus; AVI takes VP8
// with Vorbis or MP3. Other pairs (VP8 with Opus) play from the file itself, without a length.
constexpr std::array<const char*, 2> kCopyContainers = {"mp4", "avi"};

bool is_matroska(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(4) == QByteArray(kMatroskaMagic, 4);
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
  // A file played through a copy of its streams: the copy's folder and the tool making it;
  // what was asked of the player before the copy was ready.
  std::unique_ptr<QTemporaryDir> copy_folder;
  std::unique_ptr<QProcess> copying;
  bool play_asked = false;
  std::optional<qint64> seek_asked;
  bool copy_tool_missing = false;
  std::function<void()> copy_tool_missing_handler;

  void set_source(const QUrl& url);
  void copy_then_play(const QString& path, size_t container);
};

void VideoPlayer::State::set_source(const QUrl& url) {
  player.setSource(url);
  if (seek_asked) player.setPosition(*seek_asked);
  if (play_asked) player.play();
  seek_asked.reset();
}

// Copies the streams into the next container that takes them, then plays the copy; the file
// itself when no copy can be made (it plays, without a length).
void VideoPlayer::State::copy_then_play(const QString& path, size_t container) {
  if (container >= kCopyContainers.size() || !copy_folder || !copy_folder->isValid()) {
    copying.reset();
    set_source(QUrl::fromLocalFile(path));
    return;
  }
  const QString format = QString::fromLatin1(kCopyContainers[container]);
  const QString copy = copy_folder->filePath(QStringLiteral("copy.") + format);
  copying = std::make_unique<QProcess>();
  copying->setProgram(QString::fromLatin1(kCopyTool));
  copying->setArguments({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", path,
                         "-map", "0:v:0?", "-map", "0:a:0?", "-c", "copy", "-f", format, copy});
  copying->setStandardInputFile(QProcess::nullDevice());
  QProcess* process = copying.get();
  QObject::connect(process, &QProcess::finished, process,
                   [this, process, path, container, copy](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     (void)copying.release();
                     if (status == QProcess::NormalExit && code == 0) {
                       set_source(QUrl::fromLocalFile(copy));
                     } else {
                       copy_then_play(path, container + 1);
                     }
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [this, process, path](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // `finished` follows
                     process->deleteLater();
                     (void)copying.release();
                     copy_tool_missing = true;
                     // Told from the event loop: this may run inside `open`.
                     QTimer::singleShot(0, &player, [this] {
                       if (copy_tool_missing_handler) copy_tool_missing_handler();
                     });
                     copy_then_play(path, kCopyContainers.size());  // no tool: the file itself
                   });
  copying->start();
}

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
  const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
  if (!local.isEmpty() && is_matroska(local)) {
    s->copy_folder = std::make_unique<QTemporaryDir>();
    s->copy_then_play(local, 0);
  } else {
    s->player.setSource(url);
  }
  return std::unique_ptr<VideoPlayer>(new VideoPlayer(std::move(state)));
}

VideoPlayer::VideoPlayer(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoPlayer::~VideoPlayer() {
  if (state_->copying) {
    state_->copying->disconnect();
    state_->copying->kill();
    state_->copying->waitForFinished();
  }
  state_->player.stop();
  state_->player.setVideoSink(nullptr);
  state_->player.setAudioOutput(nullptr);
}

void VideoPlayer::play() {
  state_->play_asked = true;
  state_->player.play();
}

void VideoPlayer::pause() {
  state_->play_asked = false;
  state_->player.pause();
}

bool VideoPlayer::playing() const {
  if (state_->copying) return state_->play_asked;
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
  const auto ms = static_cast<qint64>(std::llround(std::max(seconds, 0.0) * kMsPerSecond));
  if (state_->copying) {
    state_->seek_asked = ms;
    return;
  }
  state_->player.setPosition(ms);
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

bool VideoPlayer::copy_tool_missing() const { return state_->copy_tool_missing; }

void VideoPlayer::on_copy_tool_missing(std::function<void()> handler) {
  state_->copy_tool_missing_handler = std::move(handler);
}

}  // namespace kit
