// Intel's blocking waits and readings on threads of their own, through the pump services'
// thread starter; the value comes back to the main thread as a future.
#pragma once

#include "ui/intel/intel.h"

namespace intel {

template <class T, class Job>
std::optional<kit::Future<std::optional<T>>> Intel::on_runner(
    const std::function<util::Status(std::function<void()>)>& run, Job job) {
  util::Status started;
  ProviderServices via;
  via.start_thread = [&](std::function<void()> body) { started = run(std::move(body)); };
  auto future = relay_.template run<T>(via, std::move(job));
  if (!started.ok()) return std::nullopt;
  return future;
}

template <class T, class Job>
std::optional<kit::Future<std::optional<T>>> Intel::on_thread(const char* name, Job job) {
  return on_runner<T>(
      [&](std::function<void()> body) { return services_.pumps.start_thread(name, std::move(body)); },
      std::move(job));
}

}  // namespace intel
