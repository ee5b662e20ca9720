// Many files staged at once by a few worker threads.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "library/ingest.h"

namespace ingest {

std::vector<StagedOutcome> stage_files(const fs::path& root, std::span<const fs::path> files,
                                       std::unordered_set<std::string>& known, size_t workers,
                                       const CopyBytes& copy, const AfterStaged& after,
                                       const KnownHash& in_library, const AddStop* stop) {
  std::vector<StagedOutcome> outcomes(files.size(), StagedOutcome{Duplicate{}});
  std::mutex known_mu;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      // The hash is taken as soon as it is seen, so that two workers never copy one
      // content; it is given back when its copy fails.
      std::optional<std::string> taken;
      auto seen = [&](const std::string& hash) {
        if (in_library && in_library(hash)) return true;
        std::lock_guard lock(known_mu);
        if (!known.insert(hash).second) return true;
        taken = hash;
        return false;
      };
      StagedOutcome outcome = stage_file(root, files[i], seen, copy, stop);
      if (taken && std::holds_alternative<AddFailure>(outcome)) {
        std::lock_guard lock(known_mu);
        known.erase(*taken);
      }
      if (after && !stop_requested(stop)) {
        if (auto* item = std::get_if<records::NewItem>(&outcome)) after(root, *item);
      }
      outcomes[i] = std::move(outcome);
    }
  };
  size_t threads = std::clamp<size_t>(workers, 1, std::max<size_t>(files.size(), 1));
  std::vector<std::jthread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  pool.clear();  // joins every worker before the outcomes leave
  return outcomes;
}

}  // namespace ingest
