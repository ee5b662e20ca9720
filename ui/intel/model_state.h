// The state of the on-device image-text model as the intelligence entity holds it: off, its
// files downloading (bytes done of the bytes known so far), loading, ready with the clip thread
// running, or failed with the error's full text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace intel {

struct ModelState {
  // Search by meaning is off, or nothing was started yet.
  struct Off {
    bool operator==(const Off&) const = default;
  };
  // The model files are being fetched. `total` is the size of all files as far as it is known
  // (0 before the first report); `done` never passes it.
  struct Downloading {
    uint64_t done = 0;
    uint64_t total = 0;
    bool operator==(const Downloading&) const = default;
  };
  // The files are in place and being checked, or the clip thread is opening them.
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  // The clip thread runs with the model open.
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  // The last preparation failed: the error's messages joined by ": ".
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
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
  bool operator==(const ModelState&) const = default;
};

}  // namespace intel
