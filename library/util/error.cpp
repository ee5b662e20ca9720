/*
 * Wraps errors and prints them with causes outermost first.
 */
#include "library/util/error.h"

#include <cstring>

namespace util {

Error Error::context(std::string message) const {
  Error wrapped(std::move(message), code_);
  // The old message goes ahead of its own causes: wrapping "b: c" under "a" prints "a: b: c". The
  // code carries over.
  wrapped.causes_.reserve(causes_.size() + 1);
  wrapped.causes_.push_back(message_);
  wrapped.causes_.insert(wrapped.causes_.end(), causes_.begin(), causes_.end());
  return wrapped;
}

std::string Error::full() const {
  std::string out = message_;
  for (const auto& cause : causes_) {
    out += ": ";
    out += cause;
  }
  return out;
}

Error errno_error(const std::string& what, int err) {
  return Error(std::strerror(err), err).context(what);
}

}  // namespace util
