// libvips start-up and small shared pieces: one start for the whole process,
// error reasons taken from vips' shared buffer, owned image handles.
#pragma once

#include <vips/vips.h>

#include <memory>
#include <string>
#include <string_view>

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

}  // namespace util::vips
