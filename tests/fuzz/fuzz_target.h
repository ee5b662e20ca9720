// One fuzz target: a function over a byte string that must survive any input. Built two ways:
// as a libFuzzer program (`make fuzz`, clang with the fuzzer and the sanitizers), where the
// target is the program's LLVMFuzzerTestOneInput; and, in the ordinary build, registered by name
// in `fuzz_replay`, which runs it over its committed corpus so that a fixed crash stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);

// Records a target for the replay program; returns true so it can initialise a static.
bool register_target(std::string_view name, TargetFn fn);

// The input as text (any bytes, not checked for UTF-8).
inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

#ifdef VELLORAN_LIBFUZZER
#define VL_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define VL_FUZZ_TARGET(name)                                       \
  static int fuzz_target_##name(const uint8_t* data, size_t size); \
  [[maybe_unused]] static const bool fuzz_registered_##name =      \
      ::fuzz::register_target(#name, &fuzz_target_##name);         \
  static int fuzz_target_##name(const uint8_t* data, size_t size)
#endif
