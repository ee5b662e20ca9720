// What the intelligence entity's provider side reaches outside the main thread: the blocking
// provider calls and the threads they run on. Tests replace them with stand-ins. The threads the
// defaults start are the services' own: the last copy's end waits for them (the entity asks
// their long jobs to stop first). A job takes the calls it makes, never a copy of the services:
// their last copy must go with the entity, not on one of their threads.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "library/ai.h"
#include "library/util/error.h"
#include "ui/intel/intel_pumps.h"

namespace intel {

struct ProviderServices {
  // `ai::status`.
  std::function<ai::Status(ai::Provider)> status;
  // `ai::ask` (provider, picture path, prompt); a stop requested on the token (the entity's end)
  // ends it at once.
  std::function<util::Result<std::string>(ai::Provider, const std::filesystem::path&,
                                          std::string_view, std::stop_token)>
      ask;
  // `ai::launch_sign_in`.
  std::function<util::Status(ai::Provider)> launch_sign_in;
  // `claude::save_key` and `claude::forget_key`.
  std::function<util::Status(const std::string&)> save_key;
  std::function<util::Status()> forget_key;
  // Runs the job on a thread of its own; empty: a new thread per job.
  std::function<void(std::function<void()>)> start_thread;
  // The picture readings and the pumps' threads.
  PumpServices pumps;

  // The same, with the library's calls where a member is empty.
  ProviderServices with_defaults() const;
};

// The sign-in poll: a status read every interval, at most this many.
inline constexpr std::chrono::seconds kSignInPollInterval{2};
inline constexpr int kSignInPollChecks = 90;

}  // namespace intel
