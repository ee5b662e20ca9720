// The state of the on-device image-text model as the intelligence entity keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace intel {

// The fixed size of all the model files, bytes.
inline constexpr uint64_t kModelTotalBytes = 304'386'143;

struct ModelState {
  struct Off {};
  struct Downloading {
    uint64_t done = 0;
    uint64_t total = kModelTotalBytes;
  };
  struct Loading {};
  struct Ready {};
  struct Failed {
    std::string message;  // the error's full text
  };
  std::variant<Off, Downloading, Loading, Ready, Failed> value;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

}  // namespace intel
