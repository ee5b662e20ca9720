// Short video clips made at test time with ffmpeg, and waiting for a player's real events.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace video_clip {

// Writes a clip of a test pattern with a tone, `seconds` long, `width` × `height`, with the
// video and sound encoders named (the container follows the path's extension). False when
// ffmpeg is missing or fails.
inline bool make_clip(const std::string& path, const QString& video_codec,
                      const QString& audio_codec, int seconds = 1, int width = 320,
                      int height = 240) {
  const QString size = QString("%1x%2").arg(width).arg(height);
  const QString length = QString::number(seconds);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=" + size + ":rate=25:duration=" + length, "-f", "lavfi",
                          "-i", "sine=frequency=440:duration=" + length, "-c:v", video_codec,
                          "-deadline", "realtime", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                          "-c:a", audio_codec, "-shortest", QString::fromStdString(path)});
  if (!ffmpeg.waitForFinished(60'000)) return false;
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// An H.264/AAC MP4 of the test pattern with a tone.
inline bool make_mp4(const std::string& path, int seconds = 1, int width = 320,
                     int height = 240) {
  return make_clip(path, "libx264", "aac", seconds, width, height);
}

// Runs the event loop until `done` holds or `limit` passes; whether it held.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QDeadlineTimer deadline(limit.count());
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace video_clip
