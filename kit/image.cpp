#include "kit/image.h"

#include <algorithm>
#include <cmath>

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "kit/executor.h"
#include "kit/paint.h"

namespace kit {
namespace {

constexpr int kLongestSide = 8192;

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

}  // namespace

ImageCache::ImageCache(Executor& executor) : executor_(executor) {
  QImageReader::setAllocationLimit(512);
}

std::shared_ptr<const QImage> ImageCache::decode(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > kLongestSide) {
    reader.setScaledSize(size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
  }
  QImage img = reader.read();
  if (img.isNull()) return nullptr;
  if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_RGB32) {
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
  }
  return std::make_shared<const QImage>(std::move(img));
}

std::shared_ptr<const QImage> ImageCache::get(const std::string& path) {
  auto [it, inserted] = entries_.try_emplace(path);
  Entry& e = it->second;
  e.last_use = ++use_clock_;
  if (!inserted) return e.state == Entry::State::Ready ? e.image : nullptr;

  e.generation = ++generation_;
  ++decoding_;
  uint64_t gen = e.generation;
  executor_.background([path] { return decode(path); })
      .then([this, path, gen](const std::shared_ptr<const QImage>& img) {
        --decoding_;
        auto found = entries_.find(path);
        if (found == entries_.end() || found->second.generation != gen) return;
        found->second.state = img ? Entry::State::Ready : Entry::State::Failed;
        found->second.image = img;
        trim();
        if (on_ready_) on_ready_();
      });
  return nullptr;
}

bool ImageCache::failed(const std::string& path) const {
  auto it = entries_.find(path);
  return it != entries_.end() && it->second.state == Entry::State::Failed;
}

void ImageCache::evict(const std::string& path) {
  entries_.erase(path);
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (it->second.path == path) {
      scaled_bytes_ -= static_cast<size_t>(it->second.image->sizeInBytes());
      scaled_lru_.erase(it->second.lru);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
}

void ImageCache::trim() {
  auto bytes = [&] {
    size_t total = 0;
    for (auto& [p, e] : entries_)
      if (e.image) total += static_cast<size_t>(e.image->sizeInBytes());
    return total;
  };
  size_t total = bytes();
  while (total > budget_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.image &&
          (oldest == entries_.end() || it->second.last_use < oldest->second.last_use))
        oldest = it;
    }
    if (oldest == entries_.end()) break;
    total -= static_cast<size_t>(oldest->second.image->sizeInBytes());
    std::string path = oldest->first;
    evict(path);
  }
}

bool ImageCache::draw(QPainter& painter, const std::string& path, const Bounds& bounds,
                      ObjectFit fit, const Corners<float>& radii, float scale_factor) {
  auto img = get(path);
  if (!img || img->isNull() || bounds.empty()) return false;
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

  if (auto it = scaled_.find(key); it != scaled_.end()) {
    scaled_lru_.splice(scaled_lru_.begin(), scaled_lru_, it->second.lru);
    painter.drawImage(pl.target, *it->second.image);
    return true;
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

  // A size asked for once (a frame of an animation) is not worth a scaled copy; a size asked
  // for again is.
  if (scaling_.count(key)) return true;
  if (++misses_[key] < 2) {
    if (misses_.size() > 4096) misses_.clear();
    return true;
  }
  misses_.erase(key);
  scaling_[key] = true;
  uint64_t gen = entries_[path].generation;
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
      .then([this, key, path, gen](const std::shared_ptr<const QImage>& out) {
        scaling_.erase(key);
        auto e = entries_.find(path);
        if (e == entries_.end() || e->second.generation != gen || scaled_.count(key)) return;
        scaled_lru_.push_front(key);
        scaled_.emplace(key, Scaled{out, path, scaled_lru_.begin()});
        scaled_bytes_ += static_cast<size_t>(out->sizeInBytes());
        while (scaled_bytes_ > scaled_budget_ && !scaled_lru_.empty()) {
          auto victim = scaled_.find(scaled_lru_.back());
          scaled_bytes_ -= static_cast<size_t>(victim->second.image->sizeInBytes());
          scaled_.erase(victim);
          scaled_lru_.pop_back();
        }
      });
  return true;
}

}  // namespace kit
