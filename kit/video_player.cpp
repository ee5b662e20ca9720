#include "kit/video_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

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

#include "kit/stderr_lines.h"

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

// The backend paints only these pixel formats rightly; it shows others garbled (planar RGB as
// four grey copies side by side, 4:2:2 and 4:4:4 in wrong colours, 10-bit not at all) or
// crashes on them. A file in another format plays from a copy converted to 4:2:0 H.264 (with
// AAC sound) in the same folder as the copies above; the picture format is read with ffprobe.
constexpr std::array<std::string_view, 4> kShownPixelFormats = {"yuv420p", "yuvj420p", "nv12",
                                                                "gray"};
constexpr const char* kProbeTool = "ffprobe";
// libx264 takes 4:2:0 pictures of even sizes only: an odd width or height loses a pixel.
constexpr const char* kEvenSize = "scale=trunc(iw/2)*2:trunc(ih/2)*2";
constexpr const char* kConvertFailed =
    "This video's picture format cannot be shown here, and converting it failed";

bool is_matroska(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(4) == QByteArray(kMatroskaMagic, 4);
}

bool shown_rightly(std::string_view pixel_format) {
  return std::find(kShownPixelFormats.begin(), kShownPixelFormats.end(), pixel_format) !=
         kShownPixelFormats.end();
}

// A paused seek's picture: the backend shows the picture at a paused play head only now and
// then, and never after the end. The player plays silently from the new place until the
// first picture within this much of it arrives (or a few pictures have come), then pauses.
constexpr qint64 kPeekNearUs = 500'000;
constexpr int kPeekMostFrames = 8;
constexpr int kPeekMostRestarts = 3;
constexpr qint64 kUsPerMs = 1000;

}  // namespace

void choose_media_backend() {
  if (qEnvironmentVariableIsEmpty(kBackendVariable)) qputenv(kBackendVariable, kBackend);
}

struct VideoPlayer::State {
  QMediaPlayer player;
  QVideoSink sink;
  std::unique_ptr<QAudioOutput> audio;
  bool muted = false;  // the user's choice; the output is also silent while peeking
  // The first error, kept: the backend clears its error when asked to play again.
  std::optional<std::string> failure;
  QVideoFrame latest;
  uint64_t frames = 0;
  // The latest frame as a picture, made when first asked for.
  mutable QImage picture;
  mutable uint64_t picture_of = 0;
  // A file played through a copy: the copy's folder and the tool reading the file or making
  // the copy; what was asked of the player before the copy was ready.
  std::unique_ptr<QTemporaryDir> copy_folder;
  std::unique_ptr<QProcess> preparing;
  bool play_asked = false;
  std::optional<qint64> seek_asked;
  bool tool_missing = false;  // the last tool run could not be started
  bool copy_tool_missing = false;
  std::function<void()> copy_tool_missing_handler;
  // A seek made while not playing, playing silently until its picture arrives.
  struct Peek {
    qint64 target_ms = 0;
    int frames = 0;
    int restarts = 0;
  };
  std::optional<Peek> peek;

  void set_source(const QUrl& url);
  // Runs `program` as the preparing tool; `done` gets whether it succeeded and its output.
  void run_tool(const char* program, const QStringList& arguments,
                std::function<void(bool, const QByteArray&)> done);
  void prepare(const QString& path);
  void copy_then_play(const QString& path, size_t container);
  void convert_then_play(const QString& path, const QString& pixel_format);
  void apply_sound();
  void start_peek(qint64 ms);
  void on_frame(const QVideoFrame& frame);
  void on_stopped();
  void end_peek();
};

void VideoPlayer::State::set_source(const QUrl& url) {
  // The backend opens the decoder here, trying each hardware decoder FFmpeg knows of, and
  // FFmpeg and libvdpau print each one missing straight to standard error.
  catch_stderr_lines([&] { player.setSource(url); });
  if (seek_asked) player.setPosition(*seek_asked);
  if (play_asked) player.play();
  seek_asked.reset();
}

void VideoPlayer::State::run_tool(const char* program, const QStringList& arguments,
                                  std::function<void(bool, const QByteArray&)> done) {
  preparing = std::make_unique<QProcess>();
  preparing->setProgram(QString::fromLatin1(program));
  preparing->setArguments(arguments);
  preparing->setStandardInputFile(QProcess::nullDevice());
  QProcess* process = preparing.get();
  tool_missing = false;
  QObject::connect(process, &QProcess::finished, process,
                   [this, process, done](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     (void)preparing.release();
                     done(status == QProcess::NormalExit && code == 0,
                          process->readAllStandardOutput());
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [this, process, done](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // `finished` follows
                     process->deleteLater();
                     (void)preparing.release();
                     tool_missing = true;
                     done(false, {});
                   });
  preparing->start();
}

// Reads the file's picture format: a format the backend cannot show is converted; otherwise a
// Matroska file is copied and any other file plays as it is. Without ffprobe nothing can be
// told, and the file is taken as it is.
void VideoPlayer::State::prepare(const QString& path) {
  copy_folder = std::make_unique<QTemporaryDir>();
  run_tool(kProbeTool,
           {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=pix_fmt", "-of",
            "default=noprint_wrappers=1:nokey=1", path},
           [this, path](bool ok, const QByteArray& out) {
             const QString format = QString::fromUtf8(out).trimmed();
             if (ok && !format.isEmpty() && !shown_rightly(format.toStdString())) {
               convert_then_play(path, format);
             } else if (is_matroska(path)) {
               copy_then_play(path, 0);
             } else {
               set_source(QUrl::fromLocalFile(path));
             }
           });
}

// Copies the streams into the next container that takes them, then plays the copy; the file
// itself when no copy can be made (it plays, without a length).
void VideoPlayer::State::copy_then_play(const QString& path, size_t container) {
  if (container >= kCopyContainers.size() || !copy_folder->isValid()) {
    set_source(QUrl::fromLocalFile(path));
    return;
  }
  const QString format = QString::fromLatin1(kCopyContainers[container]);
  const QString copy = copy_folder->filePath(QStringLiteral("copy.") + format);
  run_tool(kCopyTool,
           {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", path, "-map", "0:v:0?",
            "-map", "0:a:0?", "-c", "copy", "-f", format, copy},
           [this, path, container, copy](bool ok, const QByteArray&) {
             if (ok) {
               set_source(QUrl::fromLocalFile(copy));
             } else if (tool_missing) {
               copy_tool_missing = true;
               // Told from the event loop: this may run inside `open`.
               QTimer::singleShot(0, &player, [this] {
                 if (copy_tool_missing_handler) copy_tool_missing_handler();
               });
               set_source(QUrl::fromLocalFile(path));  // no tool: the file itself
             } else {
               copy_then_play(path, container + 1);
             }
           });
}

// Re-encodes the picture to 4:2:0 and plays the result; a file that cannot be converted is
// refused rather than shown garbled.
void VideoPlayer::State::convert_then_play(const QString& path, const QString& pixel_format) {
  const QString copy = copy_folder->filePath(QStringLiteral("converted.mp4"));
  auto refuse = [this, pixel_format] {
    failure = std::string(kConvertFailed) + " (" + pixel_format.toStdString() + ")";
  };
  if (!copy_folder->isValid()) {
    refuse();
    return;
  }
  run_tool(kCopyTool,
           {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", path, "-map", "0:v:0",
            "-map", "0:a:0?", "-vf", kEvenSize, "-c:v", "libx264", "-preset", "veryfast",
            "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4", copy},
           [this, copy, refuse](bool ok, const QByteArray&) {
             if (ok) {
               set_source(QUrl::fromLocalFile(copy));
             } else {
               refuse();
             }
           });
}

void VideoPlayer::State::apply_sound() {
  if (audio) audio->setMuted(muted || peek.has_value());
}

void VideoPlayer::State::start_peek(qint64 ms) {
  peek = Peek{ms, 0};
  apply_sound();
  player.setPosition(ms);
  player.play();
}

void VideoPlayer::State::on_frame(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  latest = frame;
  ++frames;
  if (!peek) return;
  const qint64 start = frame.startTime();
  const bool near = start >= 0 && std::abs(start - peek->target_ms * kUsPerMs) <= kPeekNearUs;
  if (near || ++peek->frames >= kPeekMostFrames) end_peek();
}

// A peek that reaches the end stops there: there is no picture further on to wait for. Moved
// back from the end, the backend now and then still stops at once, at the end: it is asked again.
void VideoPlayer::State::on_stopped() {
  if (!peek) return;
  const qint64 end = player.duration();
  if (peek->frames == 0 && peek->restarts < kPeekMostRestarts && end > 0 &&
      peek->target_ms < end - kPeekNearUs / kUsPerMs) {
    ++peek->restarts;
    player.setPosition(peek->target_ms);
    player.play();
    return;
  }
  end_peek();
}

void VideoPlayer::State::end_peek() {
  if (!peek) return;
  peek.reset();
  if (player.playbackState() == QMediaPlayer::PlayingState) player.pause();
  apply_sound();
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
                   [s](const QVideoFrame& frame) { s->on_frame(frame); });
  QObject::connect(&s->player, &QMediaPlayer::playbackStateChanged, &s->player,
                   [s](QMediaPlayer::PlaybackState state) {
                     if (state == QMediaPlayer::StoppedState) s->on_stopped();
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
  if (url.isLocalFile()) {
    s->prepare(url.toLocalFile());
  } else {
    s->set_source(url);
  }
  return std::unique_ptr<VideoPlayer>(new VideoPlayer(std::move(state)));
}

VideoPlayer::VideoPlayer(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoPlayer::~VideoPlayer() {
  if (state_->preparing) {
    state_->preparing->disconnect();
    state_->preparing->kill();
    state_->preparing->waitForFinished();
  }
  state_->player.stop();
  state_->player.setVideoSink(nullptr);
  state_->player.setAudioOutput(nullptr);
}

void VideoPlayer::play() {
  state_->play_asked = true;
  if (state_->peek) {
    // Already moving: it simply goes on, with its sound.
    state_->peek.reset();
    state_->apply_sound();
  }
  state_->player.play();
}

void VideoPlayer::pause() {
  state_->play_asked = false;
  if (state_->peek) return;  // it pauses once its picture is in
  state_->player.pause();
}

bool VideoPlayer::playing() const {
  if (state_->preparing) return state_->play_asked;
  if (state_->peek) return false;
  return state_->player.playbackState() == QMediaPlayer::PlayingState;
}

bool VideoPlayer::muted() const { return state_->muted; }

void VideoPlayer::set_muted(bool muted) {
  state_->muted = muted;
  state_->apply_sound();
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
  if (state_->preparing) {
    state_->seek_asked = ms;
    return;
  }
  if (state_->peek) {
    state_->peek = State::Peek{ms, 0};
    state_->player.setPosition(ms);
  } else if (state_->failure || state_->player.playbackState() == QMediaPlayer::PlayingState ||
             state_->player.mediaStatus() == QMediaPlayer::NoMedia ||
             state_->player.mediaStatus() == QMediaPlayer::LoadingMedia ||
             !state_->player.hasVideo()) {
    // Playing, not loaded yet, or without pictures: nothing to fetch.
    state_->player.setPosition(ms);
  } else {
    state_->start_peek(ms);
  }
}

bool VideoPlayer::seeking() const { return state_->peek.has_value(); }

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
