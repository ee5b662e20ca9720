// Short video clips made at test time with ffmpeg, and waiting for a player's real events.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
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

// Writes a silent clip of the lavfi source graph `source` (a 320 × 240 colour-bar pattern when
// empty), with the ffmpeg output options given (encoder, pixel format). False when ffmpeg is
// missing or fails.
inline bool make_silent_clip(const std::string& path, const QStringList& options,
                             QString source = {}) {
  if (source.isEmpty()) source = "smptebars=size=320x240:rate=25:duration=1";
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg",
               QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source} +
                   options + QStringList{QString::fromStdString(path)});
  if (!ffmpeg.waitForFinished(60'000)) return false;
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The first frame of a clip as ffmpeg itself decodes it; a null image when it cannot.
inline QImage first_frame(const std::string& path) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i",
                          QString::fromStdString(path), "-frames:v", "1", "-f", "image2pipe",
                          "-c:v", "png", "-"});
  if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) return {};
  return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

// How far apart two pictures look: the mean difference of their channels (0 to 255) over a
// coarse grid of cell averages, so that compression noise counts for little. 255 when their
// sizes differ or one is missing.
inline double picture_distance(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return 255;
  constexpr int kCells = 8;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double total = 0;
  for (int cy = 0; cy < kCells; ++cy) {
    for (int cx = 0; cx < kCells; ++cx) {
      double sums[2][3] = {};
      const int x0 = cx * x.width() / kCells, x1 = (cx + 1) * x.width() / kCells;
      const int y0 = cy * x.height() / kCells, y1 = (cy + 1) * x.height() / kCells;
      for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
          const QRgb p = x.pixel(px, py), q = y.pixel(px, py);
          sums[0][0] += qRed(p), sums[0][1] += qGreen(p), sums[0][2] += qBlue(p);
          sums[1][0] += qRed(q), sums[1][1] += qGreen(q), sums[1][2] += qBlue(q);
        }
      }
      const double n = std::max((x1 - x0) * (y1 - y0), 1);
      for (int c = 0; c < 3; ++c) total += std::abs(sums[0][c] - sums[1][c]) / n;
    }
  }
  return total / (kCells * kCells * 3);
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
