#include "kit/image.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "kit/executor.h"
#include "kit/paint.h"

namespace kit {
namespace {

// Megabytes one picture's pixels may take while it is read.
constexpr int kReadAllocationLimitMb = 512;
// Scaled copies kept per picture (a picture is rarely drawn at more sizes at once).
constexpr size_t kScaledCopiesPerPicture = 2;
// A size drawn this many times gets a scaled copy; fewer (a frame of an animation) does not.
constexpr int kDrawsBeforeScaledCopy = 2;
// Sizes drawn too rarely to be scaled are forgotten past this many.
constexpr size_t kRememberedMisses = 4096;
// Budget-dropped pixels are looked for again past this many remembered ones.
constexpr size_t kGhostsBeforeSweep = 1024;
// Decoded sizes are rounded up, but not for float noise.
constexpr double kSizeEpsilon = 1e-4;

struct Placement {
  QRectF target;
  QRectF source;
};

Placement place(const Bounds& b, QSizeF image, ObjectFit fit) {
  QRectF full(0, 0, image.width(), image.height());
  float w = b.size.width, h = b.size.height;
  switch (fit) {
    case ObjectFit::Cover: {
      double scale = std::max(w / image.width(), h / image.height());
      double sw = w / scale, sh = h / scale;
      return {b.to_qt(), QRectF((image.width() - sw) / 2, (image.height() - sh) / 2, sw, sh)};
    }
    case ObjectFit::Contain: {
      double scale = std::min(w / image.width(), h / image.height());
      double tw = image.width() * scale, th = image.height() * scale;
      return {QRectF(b.left() + (w - tw) / 2, b.top() + (h - th) / 2, tw, th), full};
    }
    case ObjectFit::Fill:
      break;
  }
  return {b.to_qt(), full};
}

Corners<float> fit_radii(const Corners<float>& r, const QRectF& target) {
  float cap = static_cast<float>(std::min(target.width(), target.height()) / 2);
  return {std::min(r.top_left, cap), std::min(r.top_right, cap), std::min(r.bottom_right, cap),
          std::min(r.bottom_left, cap)};
}

int device_px(float logical, float scale_factor) {
  return static_cast<int>(std::ceil(static_cast<double>(logical) * scale_factor - kSizeEpsilon));
}

// Whether a decode aimed at `done` is at least as large as one aimed at `want` would be.
bool serves(const DecodeTarget& done, const DecodeTarget& want, QSize natural) {
  if (!natural.isValid()) return done.merged(want) == done;
  QSize need = want.decoded_size(natural);
  return need.boundedTo(done.decoded_size(natural)) == need;
}

size_t bytes_of(const std::shared_ptr<const QImage>& image) {
  return image ? static_cast<size_t>(image->sizeInBytes()) : 0;
}

// The picture's file open for reading, or null when it cannot be opened or is not a regular
// file: a FIFO put where a picture was would hold a decoding thread for good, and a device would
// be read without end. Opened without blocking for that, then checked, and handed to the reader
// open, so that what it reads is what was checked (it tells the format from the content).
std::unique_ptr<QFile> open_picture(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  auto file = std::make_unique<QFile>();
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}

}  // namespace

DecodeTarget DecodeTarget::merged(const DecodeTarget& other) const {
  if (box.isEmpty() || other.box.isEmpty()) return {};
  if (cover == other.cover) return {box.expandedTo(other.box), cover};
  // One covers and one fits: covering the larger box serves both.
  return {box.expandedTo(other.box), true};
}

QSize DecodeTarget::decoded_size(QSize natural) const {
  if (natural.isEmpty()) return natural;
  double w = natural.width(), h = natural.height();
  double scale = static_cast<double>(kLongestDecodedSide) / std::max(w, h);
  if (!box.isEmpty()) {
    double sx = box.width() / w, sy = box.height() / h;
    scale = std::min(scale, cover ? std::max(sx, sy) : std::min(sx, sy));
  }
  if (scale >= 1) return natural;
  return {std::max(1, static_cast<int>(std::ceil(w * scale - kSizeEpsilon))),
          std::max(1, static_cast<int>(std::ceil(h * scale - kSizeEpsilon)))};
}

ImageCache::ImageCache(Executor& executor)
    : executor_(executor), decoder_([](const std::string& path, const DecodeTarget& target) {
        return decode(path, target);
      }),
      give_back_([] { malloc_trim(0); }) {
  QImageReader::setAllocationLimit(kReadAllocationLimitMb);
}

Decoded ImageCache::decode(const std::string& path, const DecodeTarget& target) {
  std::unique_ptr<QFile> file = open_picture(path);
  if (!file) return {nullptr, QSize()};
  // The name's ending is a hint tried first, as when the reader opens the file by its name;
  // the content decides when the hint is wrong or there is none.
  const QByteArray hint = QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1();
  QImageReader reader(file.get(), hint);
  reader.setAutoTransform(true);
  // Scaling happens before the orientation is applied: a quarter turn swaps the sides.
  bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  QSize natural = reader.size();
  if (turned) natural.transpose();
  if (natural.isValid()) {
    QSize size = target.decoded_size(natural);
    if (size != natural) reader.setScaledSize(turned ? size.transposed() : size);
  }
  QImage img = reader.read();
  if (img.isNull()) return {nullptr, natural.isValid() ? natural : QSize()};
  if (!natural.isValid()) natural = img.size();
  if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_RGB32) {
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
  }
  return {std::make_shared<const QImage>(std::move(img)), natural};
}

// Frames.

void ImageCache::begin_frame(const void* window) {
  window_ = window;
  ++window_frames_[window];
}

void ImageCache::end_frame() {
  const void* window = window_;
  window_ = nullptr;
  if (!window) return;
  uint64_t now = window_frames_[window];
  for (auto it = pending_.begin(); it != pending_.end();) {
    std::string path = *it++;
    Entry& e = entries_.at(path);
    if (e.window != window || e.frame + kDropUndrawnAfterFrames > now) continue;
    unqueue(e);
    erase_if_unused(path);
  }
  drop_stale_copies();
  drop_stale_pixels();
}

std::optional<uint64_t> ImageCache::frames_undrawn(const Entry& e) const {
  if (!e.window) return std::nullopt;
  auto frames = window_frames_.find(e.window);
  if (frames == window_frames_.end()) return std::nullopt;
  return frames->second - e.frame;
}

void ImageCache::drop_stale_copies() {
  while (!copied_.empty()) {
    Entry& e = entries_.at(copied_.back());
    if (frames_undrawn(e).value_or(0) < kDropCopiesUndrawnAfterFrames) break;
    drop_copies(e);
  }
}

void ImageCache::drop_stale_pixels() {
  // The least recently drawn last; pictures no window counts frames for are left to the budget.
  for (auto next = lru_.end(); next != lru_.begin();) {
    const auto at = std::prev(next);
    Entry& e = entries_.at(*at);
    const std::optional<uint64_t> undrawn = frames_undrawn(e);
    if (!undrawn) {
      next = at;
      continue;
    }
    if (*undrawn < kDropPixelsUndrawnAfterFrames) break;
    const std::string path = *at;  // the list's copy goes with the pixels
    drop_pixels(path, e);
    erase_if_unused(path);
  }
}

void ImageCache::drop_copies(Entry& e) {
  size_t bytes = e.bytes;
  for (const Scaled& s : e.scaled) bytes -= bytes_of(s.image);
  note_dropped(e.bytes - bytes);
  e.scaled.clear();
  set_bytes(e, bytes);
  if (e.in_copied) {
    copied_.erase(e.copied_at);
    e.in_copied = false;
  }
}

bool ImageCache::drawn_this_frame(const Entry& e) const {
  if (!e.window) return false;
  auto it = window_frames_.find(e.window);
  return it != window_frames_.end() && it->second == e.frame;
}

// Requests.

bool ImageCache::satisfied(const Entry& e, const DecodeTarget& target) const {
  if (!e.fresh || !e.image) return false;
  QSize need = target.decoded_size(e.natural);
  return e.image->width() >= need.width() && e.image->height() >= need.height();
}

ImageCache::Entry& ImageCache::ask(const std::string& path, std::optional<DecodeTarget> target,
                                   bool drawn) {
  auto [it, inserted] = entries_.try_emplace(path);
  Entry& e = it->second;
  if (drawn || inserted) {
    e.window = window_;
    e.frame = window_ ? window_frames_[window_] : 0;
  }
  if (e.fresh && (e.failed || !target || satisfied(e, *target))) return e;
  // A running decode that will serve the target is waited for.
  if (e.running && (!target || serves(*e.running, *target, e.natural))) return e;
  if (target) e.want = e.want ? e.want->merged(*target) : *target;
  if (e.queued) {
    // Asked again: back on top.
    if (drawn) pending_.splice(pending_.end(), pending_, e.queue_at);
  } else {
    e.queue_at = pending_.insert(pending_.end(), path);
    e.queued = true;
    schedule_pump();
  }
  return e;
}

void ImageCache::unqueue(Entry& e) {
  if (!e.queued) return;
  pending_.erase(e.queue_at);
  e.queued = false;
  e.want.reset();
}

void ImageCache::erase_if_unused(const std::string& path) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  const Entry& e = it->second;
  if (e.image || e.queued || e.running || e.failed) return;
  entries_.erase(it);
}

void ImageCache::schedule_pump() {
  if (pump_scheduled_) return;
  pump_scheduled_ = true;
  // After the frame that asked: its draws have said at what size.
  executor_.post([this] { pump(); });
}

void ImageCache::pump() {
  pump_scheduled_ = false;
  while (jobs() < decodes_in_flight_ && !pending_.empty()) {
    std::string path = pending_.back();
    Entry& e = entries_.at(path);
    start(path, e);
  }
}

void ImageCache::start(const std::string& path, Entry& e) {
  DecodeTarget target = e.want.value_or(DecodeTarget{});
  unqueue(e);
  uint64_t ticket = ++tickets_;
  e.running = target;
  e.running_ticket = ticket;
  ++running_;
  executor_.background([decoder = decoder_, path, target] { return decoder(path, target); })
      .then([this, path, ticket](const Decoded& result) {
        --running_;
        finish(path, ticket, result);
        pump();
      });
}

void ImageCache::finish(const std::string& path, uint64_t ticket, const Decoded& result) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  if (e.running_ticket == ticket) e.running.reset();
  if (ticket <= e.accepted_ticket) {
    erase_if_unused(path);
    return;
  }
  e.accepted_ticket = ticket;
  e.fresh = true;
  e.failed = !result.image;
  if (result.natural.isValid()) e.natural = result.natural;
  ghosts_.erase(path);
  drop_copies(e);
  e.image = result.image;
  set_bytes(e, bytes_of(e.image));
  if (e.image) {
    if (e.in_lru) {
      lru_.splice(lru_.begin(), lru_, e.lru_at);
    } else {
      e.lru_at = lru_.insert(lru_.begin(), path);
      e.in_lru = true;
    }
  } else if (e.in_lru) {
    lru_.erase(e.lru_at);
    e.in_lru = false;
  }
  trim();
  if (on_ready_) on_ready_();
}

// Pixels and the budget.

void ImageCache::set_bytes(Entry& e, size_t bytes) {
  bytes_ = bytes_ - e.bytes + bytes;
  e.bytes = bytes;
}

void ImageCache::drop_pixels(const std::string& path, Entry& e) {
  if (e.image) {
    ghosts_[path] = e.image;
    if (ghosts_.size() > kGhostsBeforeSweep) {
      std::erase_if(ghosts_, [](const auto& kv) { return kv.second.expired(); });
    }
  }
  drop_copies(e);
  note_dropped(e.bytes);
  e.image.reset();
  e.fresh = false;
  set_bytes(e, 0);
  if (e.in_lru) {
    lru_.erase(e.lru_at);
    e.in_lru = false;
  }
}

void ImageCache::note_dropped(size_t bytes) {
  dropped_since_give_back_ += bytes;
  if (dropped_since_give_back_ < kGiveBackAfterDroppedBytes || give_back_scheduled_) return;
  give_back_scheduled_ = true;
  executor_.timer(milliseconds(kGiveBackDelayMs)).then([this](const Unit&) {
    give_back_scheduled_ = false;
    dropped_since_give_back_ = 0;
    if (give_back_) give_back_();
  });
}

void ImageCache::trim() {
  while (bytes_ > budget_ && !lru_.empty()) {
    std::string path = lru_.back();
    Entry& e = entries_.at(path);
    // What this frame drew stays: dropping it would decode it again at once.
    if (drawn_this_frame(e)) break;
    drop_pixels(path, e);
    erase_if_unused(path);
  }
}

void ImageCache::set_budget(size_t bytes) {
  budget_ = bytes;
  trim();
}

std::shared_ptr<const QImage> ImageCache::pixels(const std::string& path, Entry& e) {
  if (e.image) return e.image;
  auto ghost = ghosts_.find(path);
  if (ghost == ghosts_.end()) return nullptr;
  auto held = ghost->second.lock();
  if (!held) ghosts_.erase(ghost);
  return held;
}

// Queries.

std::shared_ptr<const QImage> ImageCache::get(const std::string& path) {
  Entry& e = ask(path, std::nullopt, false);
  return e.fresh && !e.failed ? e.image : nullptr;
}

std::optional<QSize> ImageCache::natural_size(const std::string& path) {
  Entry& e = ask(path, std::nullopt, false);
  if (e.natural.isValid() && !(e.fresh && e.failed)) return e.natural;
  return std::nullopt;
}

bool ImageCache::failed(const std::string& path) const {
  auto it = entries_.find(path);
  return it != entries_.end() && it->second.fresh && it->second.failed;
}

QSize ImageCache::decoded_size(const std::string& path) const {
  auto it = entries_.find(path);
  if (it == entries_.end() || !it->second.image) return {};
  return it->second.image->size();
}

void ImageCache::evict(const std::string& path) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  // Decodes already running read the file as it was.
  e.accepted_ticket = tickets_;
  e.running.reset();
  e.fresh = false;
  e.failed = false;
  erase_if_unused(path);
}

// Drawing.

bool ImageCache::draw(QPainter& painter, const std::string& path, const Bounds& bounds,
                      ObjectFit fit, const Corners<float>& radii, float scale_factor) {
  if (bounds.empty()) return false;
  DecodeTarget target{QSize(device_px(bounds.size.width, scale_factor),
                            device_px(bounds.size.height, scale_factor)),
                      fit != ObjectFit::Contain};
  Entry& e = ask(path, target, true);
  if (e.in_lru) lru_.splice(lru_.begin(), lru_, e.lru_at);
  if (e.in_copied) copied_.splice(copied_.begin(), copied_, e.copied_at);
  auto img = pixels(path, e);
  if (!img || img->isNull()) return false;
  Placement pl = place(bounds, QSizeF(img->size()), fit);
  int dw = static_cast<int>(std::lround(pl.target.width() * scale_factor));
  int dh = static_cast<int>(std::lround(pl.target.height() * scale_factor));
  if (dw <= 0 || dh <= 0) return true;
  Corners<float> r = fit_radii(radii, pl.target);

  std::string key = path;
  key += '\x1f' + std::to_string(dw) + 'x' + std::to_string(dh) + ':' +
         std::to_string(static_cast<int>(fit)) + ':' +
         std::to_string(std::lround(r.top_left * scale_factor)) + ',' +
         std::to_string(std::lround(r.top_right * scale_factor)) + ',' +
         std::to_string(std::lround(r.bottom_right * scale_factor)) + ',' +
         std::to_string(std::lround(r.bottom_left * scale_factor));

  if (img == e.image) {
    for (const Scaled& s : e.scaled) {
      if (s.key != key) continue;
      painter.drawImage(pl.target, *s.image);
      return true;
    }
  }

  // Not scaled yet: draw from the decoded picture now, and scale it in the background.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (r.any_nonzero()) {
    QBrush brush(*img);
    QTransform t;
    t.translate(pl.target.x(), pl.target.y());
    t.scale(pl.target.width() / pl.source.width(), pl.target.height() / pl.source.height());
    t.translate(-pl.source.x(), -pl.source.y());
    brush.setTransform(t);
    painter.setPen(Qt::NoPen);
    painter.fillPath(
        rounded_rect_path(
            Bounds{{static_cast<float>(pl.target.x()), static_cast<float>(pl.target.y())},
                   {static_cast<float>(pl.target.width()), static_cast<float>(pl.target.height())}},
            r),
        brush);
  } else {
    painter.drawImage(pl.target, *img, pl.source);
  }
  painter.restore();

  // Only the cache's own current pixels get scaled copies, and only at sizes asked for again;
  // pixels already at the device size without corners draw as fast as a copy would.
  bool one_to_one = !r.any_nonzero() && std::lround(pl.source.width()) == dw &&
                    std::lround(pl.source.height()) == dh;
  if (one_to_one || img != e.image || scaling_.count(key)) return true;
  // Decodes come first, and copies share their slots: a pile of copies of pictures scrolled
  // past would hold up the pictures in view.
  if (!pending_.empty() || jobs() >= decodes_in_flight_) return true;
  if (++misses_[key] < kDrawsBeforeScaledCopy) {
    if (misses_.size() > kRememberedMisses) misses_.clear();
    return true;
  }
  misses_.erase(key);
  scaling_[key] = true;
  QRect source = pl.source.toAlignedRect().intersected(img->rect());
  Corners<float> rd{r.top_left * scale_factor, r.top_right * scale_factor,
                    r.bottom_right * scale_factor, r.bottom_left * scale_factor};
  executor_
      .background([img, source, dw, dh, rd, scale_factor] {
        QImage out = img->copy(source)
                         .scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (rd.any_nonzero()) {
          // Corners: keep the picture only where an antialiased rounded mask covers it.
          QImage mask(out.size(), QImage::Format_ARGB32_Premultiplied);
          mask.fill(Qt::transparent);
          {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.fillPath(rounded_rect_path(
                           kit::bounds(0, 0, static_cast<float>(dw), static_cast<float>(dh)), rd),
                       Qt::black);
          }
          QPainter p(&out);
          p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
          p.drawImage(0, 0, mask);
        }
        out.setDevicePixelRatio(scale_factor);
        return std::make_shared<const QImage>(std::move(out));
      })
      .then([this, key, path, img](const std::shared_ptr<const QImage>& out) {
        scaling_.erase(key);
        pump();
        auto it = entries_.find(path);
        // Made from pixels that have since been replaced or dropped: of no use.
        if (it == entries_.end() || it->second.image != img) return;
        Entry& e = it->second;
        for (const Scaled& s : e.scaled)
          if (s.key == key) return;
        size_t bytes = e.bytes + bytes_of(out);
        e.scaled.push_back({key, out});
        if (e.scaled.size() > kScaledCopiesPerPicture) {
          bytes -= bytes_of(e.scaled.front().image);
          e.scaled.erase(e.scaled.begin());
        }
        set_bytes(e, bytes);
        if (!e.in_copied) {
          copied_.push_front(path);
          e.copied_at = copied_.begin();
          e.in_copied = true;
        }
        trim();
      });
  return true;
}

}  // namespace kit
