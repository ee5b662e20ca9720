// libvips start-up and small shared pieces: one start for the whole process,
// error reasons taken from vips' shared buffer, owned image handles, the decode limit.
#pragma once

#include <vips/vips.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/util/error.h"

namespace util::vips {

// Starts libvips once per process; safe to call from any thread.
void ensure_started();

// The most specific reason of the last vips failure (the last line of its error
// buffer), or `fallback` when it said nothing. Clears the buffer.
std::string reason(std::string_view fallback);

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using ImagePtr = std::unique_ptr<VipsImage, GObjectUnref>;

// Lets a stop end the work of writing `image` out (to memory or a file): once `stop` is set, the
// evaluation fails at its next step (a strip of a large picture) instead of running to the end.
// Nothing is done for a null stop; the stop must outlive the evaluation.
void end_at_stop(VipsImage* image, const std::atomic<bool>* stop);

// Decoding a picture needs at most this many bytes of pixels (decompression bombs).
inline constexpr uint64_t kDecodeLimitBytes = uint64_t{512} << 20;
// An error when a picture of this size would need more than the decode limit.
util::Status check_decode_limit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel);

}  // namespace util::vips
