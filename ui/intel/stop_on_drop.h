// A stop request tied to its holder's life: jobs its holder started on other threads watch the
// token and end early once the holder is gone, so that waiting for them stays short. Moving it
// hands the request on; a moved-from one asks for nothing.
#pragma once

#include <stop_token>
#include <utility>

namespace intel {

class StopOnDrop {
 public:
  StopOnDrop() = default;
  StopOnDrop(StopOnDrop&& other) noexcept : source_(std::exchange(other.source_, gone())) {}
  StopOnDrop& operator=(StopOnDrop&& other) noexcept {
    if (this != &other) {
      source_.request_stop();
      source_ = std::exchange(other.source_, gone());
    }
    return *this;
  }
  ~StopOnDrop() { source_.request_stop(); }

  std::stop_token token() const { return source_.get_token(); }

 private:
  static std::stop_source gone() { return std::stop_source(std::nostopstate); }
  std::stop_source source_;
};

}  // namespace intel
