// Icons: SVG documents from an asset source compiled into the program, rasterised at a size and
// tinted by a colour, with a raster cache per size and colour.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QImage>

class QSvgRenderer;

namespace kit {

// Where the bytes of an asset path come from.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The asset's bytes, or nothing when there is no such asset (not an error).
  virtual std::optional<std::string_view> load(std::string_view path) const = 0;
  // The asset paths that begin with prefix.
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// Assets compiled in as Qt resources: "icons/x.svg" is read from ":/icons/x.svg", or from
// ":/<folder>/icons/x.svg" when made with a resource folder. Bytes are read once and kept.
class QtResourceAssets final : public AssetSource {
 public:
  QtResourceAssets() = default;
  explicit QtResourceAssets(std::string_view folder);
  std::optional<std::string_view> load(std::string_view path) const override;
  // Sorted.
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::string root_ = ":/";
  mutable std::unordered_map<std::string, std::optional<std::string>> loaded_;
};

class IconCache {
 public:
  IconCache();
  ~IconCache();
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  void set_assets(std::shared_ptr<AssetSource> assets);
  AssetSource* assets() const { return assets_.get(); }
  // The icon at a pixel size in a colour (0xAARRGGBB); null when the asset cannot be loaded.
  const QImage* get(std::string_view path, int width, int height, uint32_t argb);

 private:
  struct Raster {
    QImage image;
    std::list<std::string>::iterator lru;
  };
  QSvgRenderer* renderer(std::string_view path);

  std::shared_ptr<AssetSource> assets_;
  std::unordered_map<std::string, std::unique_ptr<QSvgRenderer>> renderers_;
  std::unordered_map<std::string, Raster> rasters_;
  std::list<std::string> lru_;
  size_t limit_ = 4096;
};

}  // namespace kit
