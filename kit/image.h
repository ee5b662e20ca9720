// Pictures by file path: decoded on the background pool into a cache, drawn when ready, scaled
// to cover or contain with rounded corners, and evicted on request.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include <QImage>

#include "kit/element.h"
#include "kit/geometry.h"

class QPainter;

namespace kit {

class Executor;

class ImageCache {
 public:
  explicit ImageCache(Executor& executor);
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The decoded picture, or null while it decodes (decoding starts now) or when it failed.
  std::shared_ptr<const QImage> get(const std::string& path);
  bool failed(const std::string& path) const;
  // Forgets the picture and every scaled copy of it; the next use decodes it again.
  void evict(const std::string& path);
  // Called on the main thread whenever a picture finishes decoding.
  void set_on_ready(std::function<void()> fn) { on_ready_ = std::move(fn); }
  // Bytes of decoded pictures the cache keeps at most, the least recently used going first.
  void set_budget(size_t bytes) { budget_ = bytes; }
  size_t decoded_count() const { return entries_.size(); }
  size_t decoding_count() const { return decoding_; }

  // Draws the picture into bounds with the fit and corner radii; false when it is not ready.
  // A copy scaled to the device size is made in the background and used from then on.
  bool draw(QPainter& painter, const std::string& path, const Bounds& bounds, ObjectFit fit,
            const Corners<float>& radii, float scale_factor);

  // Decodes a file as the cache does (oriented, converted for fast drawing); null on failure.
  static std::shared_ptr<const QImage> decode(const std::string& path);

 private:
  struct Entry {
    enum class State { Decoding, Ready, Failed } state = State::Decoding;
    std::shared_ptr<const QImage> image;
    uint64_t generation = 0;
    uint64_t last_use = 0;
  };
  struct Scaled {
    std::shared_ptr<const QImage> image;
    std::string path;
    std::list<std::string>::iterator lru;
  };

  void trim();

  Executor& executor_;
  std::function<void()> on_ready_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, Scaled> scaled_;
  std::list<std::string> scaled_lru_;
  std::unordered_map<std::string, bool> scaling_;
  std::unordered_map<std::string, int> misses_;
  size_t scaled_bytes_ = 0;
  size_t budget_ = size_t{768} << 20;
  size_t scaled_budget_ = size_t{256} << 20;
  uint64_t generation_ = 0;
  uint64_t use_clock_ = 0;
  size_t decoding_ = 0;
};

}  // namespace kit
