/*
 * Turns SVG assets into tinted images ready to draw. A request for an icon looks for a finished
 * raster first, then for a parsed renderer, and only then asks the asset source for bytes, so each
 * stage runs only when the one before it has nothing. Rasters are bounded by a least-recently-used
 * list, while asset bytes and renderers have no such limit.
 */
#include "kit/icon.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace kit {

QtResourceAssets::QtResourceAssets(std::string_view folder)
    : root_(":/" + std::string(folder) + "/") {}

// The view points into `loaded_`, whose entries are never erased or changed, so it holds as long
// as this object does. A failed open is remembered too and not tried again.
std::optional<std::string_view> QtResourceAssets::load(std::string_view path) const {
  std::string key(path);
  auto it = loaded_.find(key);
  if (it == loaded_.end()) {
    QFile f(QString::fromStdString(root_ + key));
    std::optional<std::string> bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll().toStdString();
    it = loaded_.emplace(key, std::move(bytes)).first;
  }
  if (!it->second) return std::nullopt;
  return std::string_view(*it->second);
}

std::vector<std::string> QtResourceAssets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  const QString root = QString::fromStdString(root_);
  QDirIterator it(root, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // Cutting the root off gives paths that `load` accepts: with root ":/", ":/icons/x.svg"
    // becomes "icons/x.svg".
    std::string p = it.next().mid(root.size()).toStdString();
    if (p.rfind(prefix, 0) == 0 && it.fileInfo().isFile()) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

IconCache::IconCache() = default;
IconCache::~IconCache() = default;

// Rasters hold iterators into `lru_`, so both are cleared together. Image pointers handed out
// earlier by `get` dangle after this.
void IconCache::set_assets(std::shared_ptr<AssetSource> assets) {
  assets_ = std::move(assets);
  renderers_.clear();
  rasters_.clear();
  lru_.clear();
}

// A null result is cached as well: a missing or invalid asset stays null until `set_assets` clears
// the map.
QSvgRenderer* IconCache::renderer(std::string_view path) {
  std::string key(path);
  auto it = renderers_.find(key);
  if (it != renderers_.end()) return it->second.get();
  std::unique_ptr<QSvgRenderer> r;
  if (assets_) {
    if (auto bytes = assets_->load(path)) {
      r = std::make_unique<QSvgRenderer>(
          QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
      if (!r->isValid()) {
        r.reset();
      } else if (auto* app = QCoreApplication::instance(); app && r->thread() != app->thread()) {
        // Made while a frame paints on a pool thread: the renderer belongs with the cache.
        r->moveToThread(app->thread());
      }
    }
  }
  return renderers_.emplace(key, std::move(r)).first->second.get();
}

const QImage* IconCache::get(std::string_view path, int width, int height, uint32_t argb) {
  if (width <= 0 || height <= 0) return nullptr;
  std::string key(path);
  key += '\x1f' + std::to_string(width) + 'x' + std::to_string(height) + '#' + std::to_string(argb);
  if (auto it = rasters_.find(key); it != rasters_.end()) {
    // Splicing moves the node without invalidating the iterator stored in the raster.
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second.image;
  }
  QSvgRenderer* r = renderer(path);
  if (!r) return nullptr;
  QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage is uninitialised, and the tint below depends on the alpha already there.
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r->render(&p, QRectF(0, 0, width, height));
    // The document's own colours only give the shape; the text colour fills it.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the colour by the alpha drawn so far: an opaque tint on a half-covered edge
    // pixel stays half transparent.
    p.fillRect(img.rect(), QColor::fromRgba(argb));
  }
  lru_.push_front(key);
  auto& raster = rasters_[key];
  raster.image = std::move(img);
  raster.lru = lru_.begin();
  // The new key is at the front, so the back one goes first and `raster` stays valid for the
  // return.
  while (rasters_.size() > limit_) {
    rasters_.erase(lru_.back());
    lru_.pop_back();
  }
  return &raster.image;
}

}  // namespace kit
