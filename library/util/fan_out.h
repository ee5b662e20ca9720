// One piece of work split in parts that run at once, each on a thread of its own (the caller's
// thread takes the first), for a walk over a large list whose parts do not touch each other.
// Returns when every part is done. A part that gets no thread from the system runs on the
// caller's thread after the first. Each part starts with its upper vector halves clear
// (vector_state.h): the caller is often the window's thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "library/util/vector_state.h"

namespace util {

// The parts to split a walk over `items` in: one per `least_each` items, at least one, at most
// `most` and no more than the processor's cores.
inline size_t parts_for(size_t items, size_t least_each, size_t most) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(1, std::min({items / least_each, most, cores}));
}

template <class Part>
void fan_out(size_t parts, const Part& part) {
  std::vector<std::future<void>> running;
  std::vector<size_t> left;
  for (size_t i = 1; i < parts; ++i) {
    try {
      running.push_back(std::async(std::launch::async, [&part, i] {
        clear_upper_vector_halves();
        part(i);
      }));
    } catch (const std::system_error&) {
      left.push_back(i);
    }
  }
  clear_upper_vector_halves();
  if (parts > 0) part(size_t{0});
  for (const size_t i : left) part(i);
  for (auto& done : running) done.get();
}

}  // namespace util
