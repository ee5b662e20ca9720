// Pictures by file path: decoded on the background pool at the size they are drawn at, the newest
// request first, into a cache held to a byte budget; drawn scaled to cover or contain with
// rounded corners. Layout sizes are logical px, decode sizes device px, the budget bytes. The
// cache owns its pixels (shared with the jobs that read them); the App owns the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QSize>

#include "kit/element.h"
#include "kit/geometry.h"

class QPainter;

namespace kit {

class Executor;

// A picture asked for but not drawn in this many frames of its window is not decoded.
inline constexpr uint64_t kDropUndrawnAfterFrames = 3;
// Bytes of decoded pictures (with their scaled copies) kept before the least recently drawn go.
inline constexpr size_t kImageCacheBudget = size_t{512} << 20;
// A picture's scaled copies go once its window has drawn this many frames without it: they
// make drawing the pictures in view cheap, and pictures scrolled or pushed out of view would
// otherwise hold several times their own pixels until the budget runs out.
inline constexpr uint64_t kDropCopiesUndrawnAfterFrames = 20;
// A picture's pixels go once its window has drawn this many frames without it: each add to a
// library pushes its oldest tiles out of view, and a long session would otherwise keep every
// picture it ever showed until the budget runs out. Drawn again, it decodes again in the
// background, showing what any picture not decoded yet shows.
inline constexpr uint64_t kDropPixelsUndrawnAfterFrames = 60;
// Once this many bytes of pixels and copies have been dropped, the heap is asked to give its free
// pages back (the allocator keeps freed memory resident for reuse), a little after the frame.
inline constexpr size_t kGiveBackAfterDroppedBytes = size_t{1} << 20;
inline constexpr double kGiveBackDelayMs = 250;
// Decodes (and scaled copies) that run at once; the others wait, the newest request on top.
inline constexpr size_t kDecodesInFlight = 4;
// The longest side a picture is decoded at, whatever it is drawn at.
inline constexpr int kLongestDecodedSide = 8192;

// The size a decode aims for: the device-px box the picture is drawn in, which it must cover
// (`ObjectFit::Cover`, `Fill`) or fit in (`Contain`). An empty box asks for the picture's own
// size. Pictures are never decoded larger than their own size.
struct DecodeTarget {
  QSize box;
  bool cover = true;

  bool operator==(const DecodeTarget&) const = default;
  // A target whose decode serves both.
  DecodeTarget merged(const DecodeTarget& other) const;
  // The decoded size, in px, for a picture whose own (oriented) size is `natural`.
  QSize decoded_size(QSize natural) const;
};

// What a decode gives: the pixels (null on failure) and the picture's own oriented size.
struct Decoded {
  std::shared_ptr<const QImage> image;
  QSize natural;
};

class ImageCache {
 public:
  // Reads a file for a target; runs on a background thread.
  using Decoder = std::function<Decoded(const std::string& path, const DecodeTarget& target)>;

  explicit ImageCache(Executor& executor);
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // A window draws a frame between these: the pictures it draws are counted as its own, and
  // pending pictures of it not drawn for `kDropUndrawnAfterFrames` frames are dropped at the end.
  void begin_frame(const void* window);
  void end_frame();

  // The decoded pixels (at the largest size drawn so far), or null while they decode, after an
  // eviction or when the file failed. Asks for a decode at the picture's own size when there are
  // none.
  std::shared_ptr<const QImage> get(const std::string& path);
  // The picture's own size in px once a decode has read it (asked for here when none has).
  std::optional<QSize> natural_size(const std::string& path);
  bool failed(const std::string& path) const;
  // Marks the picture as changed: the next use decodes it again; until that decode is ready, the
  // old pixels are still drawn.
  void evict(const std::string& path);
  // Called on the main thread whenever a picture finishes decoding.
  void set_on_ready(std::function<void()> fn) { on_ready_ = std::move(fn); }
  // Bytes of pixels the cache keeps at most, the least recently drawn going first. Pictures
  // drawn in the frame being drawn stay even past it.
  void set_budget(size_t bytes);
  // How many decodes and scaled copies run at once.
  void set_decodes_in_flight(size_t count) { decodes_in_flight_ = count == 0 ? 1 : count; }
  // Replaces the file reader (tests count and order decodes with it).
  void set_decoder(Decoder decoder) { decoder_ = std::move(decoder); }
  // Replaces what gives the heap's free pages back (tests count the calls).
  void set_give_back(std::function<void()> give_back) { give_back_ = std::move(give_back); }

  size_t decoded_count() const { return lru_.size(); }
  // Decodes waiting or running.
  size_t decoding_count() const { return pending_.size() + running_; }
  size_t bytes() const { return bytes_; }
  // The size of the pixels held for a picture (null size when none).
  QSize decoded_size(const std::string& path) const;

  // Draws the picture into bounds with the fit and corner radii, asking for a decode at the
  // device size when the pixels held are smaller; false when there is nothing to draw yet.
  // A copy scaled to the device size is made in the background and used from then on.
  bool draw(QPainter& painter, const std::string& path, const Bounds& bounds, ObjectFit fit,
            const Corners<float>& radii, float scale_factor);

  // Decodes a file as the cache does (oriented, at the target's size, converted for fast
  // drawing); a null image on failure, and at once for what is not a regular file (a FIFO, a
  // device, a folder).
  static Decoded decode(const std::string& path, const DecodeTarget& target = {});

 private:
  struct Scaled {
    std::string key;
    std::shared_ptr<const QImage> image;
  };
  struct Entry {
    std::shared_ptr<const QImage> image;  // drawn; stale after an eviction until replaced
    QSize natural;
    bool fresh = false;  // the pixels (or the failure) are those of the file as it is now
    bool failed = false;
    std::vector<Scaled> scaled;  // copies of `image` at drawn sizes, newest last
    size_t bytes = 0;            // of `image` and `scaled`

    std::optional<DecodeTarget> want;  // what the next decode aims for; none: any size
    bool queued = false;
    std::list<std::string>::iterator queue_at;
    std::optional<DecodeTarget> running;  // the target of the newest decode running
    uint64_t running_ticket = 0;
    uint64_t accepted_ticket = 0;  // results of older decodes are thrown away

    const void* window = nullptr;  // the window that last drew it, and that window's frame
    uint64_t frame = 0;
    bool in_lru = false;
    std::list<std::string>::iterator lru_at;
    bool in_copied = false;  // has scaled copies, listed in `copied_`
    std::list<std::string>::iterator copied_at;
  };

  Entry& ask(const std::string& path, std::optional<DecodeTarget> target, bool drawn);
  bool satisfied(const Entry& e, const DecodeTarget& target) const;
  void schedule_pump();
  void pump();
  void start(const std::string& path, Entry& e);
  void finish(const std::string& path, uint64_t ticket, const Decoded& result);
  void unqueue(Entry& e);
  void set_bytes(Entry& e, size_t bytes);
  void drop_pixels(const std::string& path, Entry& e);
  void drop_copies(Entry& e);
  // Drops the copies, and later the pixels, of pictures their windows have not drawn for a while.
  void drop_stale_copies();
  void drop_stale_pixels();
  // Frames the picture's window has drawn since it drew the picture; none when no window did
  // or that window is gone.
  std::optional<uint64_t> frames_undrawn(const Entry& e) const;
  void erase_if_unused(const std::string& path);
  // Counts dropped bytes; past `kGiveBackAfterDroppedBytes`, schedules the give-back.
  void note_dropped(size_t bytes);
  bool drawn_this_frame(const Entry& e) const;
  // Decodes and scaled copies running.
  size_t jobs() const { return running_ + scaling_.size(); }
  void trim();
  std::shared_ptr<const QImage> pixels(const std::string& path, Entry& e);

  Executor& executor_;
  Decoder decoder_;
  std::function<void()> give_back_;
  std::function<void()> on_ready_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> pending_;  // the top (back) decodes first
  std::list<std::string> lru_;      // pictures with pixels, the most recently drawn first
  std::list<std::string> copied_;   // pictures with scaled copies, the most recently drawn first
  // Pixels dropped for the budget, drawn while something else still holds them.
  std::unordered_map<std::string, std::weak_ptr<const QImage>> ghosts_;
  std::unordered_map<const void*, uint64_t> window_frames_;
  const void* window_ = nullptr;
  std::unordered_map<std::string, int> misses_;
  std::unordered_map<std::string, bool> scaling_;  // scaled copies being made
  size_t bytes_ = 0;
  size_t budget_ = kImageCacheBudget;
  size_t decodes_in_flight_ = kDecodesInFlight;
  size_t running_ = 0;
  uint64_t tickets_ = 0;
  bool pump_scheduled_ = false;
  size_t dropped_since_give_back_ = 0;
  bool give_back_scheduled_ = false;
};

}  // namespace kit
