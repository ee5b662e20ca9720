// The image-text model's own kept threads: a team that splits one step of an encoder (the
// panels of a matrix product, the attention heads, the rows of a layer norm) between its
// threads and the calling one. Between steps the helpers spin briefly, then sleep, so an idle
// model costs no processor time. A team belongs to one calling thread at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace clip {

class Team {
 public:
  // A team of `threads` threads, the caller of `run` included (at least 1); fewer when the
  // system refuses to start more.
  explicit Team(int threads);
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;
  ~Team();

  int size() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls task(index, slot) once for every index in [0, tasks), spread over the team; `slot`
  // (in [0, size())) tells apart the threads running at the same time, for their working
  // memory. Returns when every call has returned.
  using Task = std::function<void(int index, int slot)>;
  void run(int tasks, const Task& task);

 private:
  void help(int slot);
  // Runs the current job's tasks until none is left; false when `job` is no longer current.
  void take(uint32_t job, int slot);

  // The current job's number (high half) and its next unclaimed task (low half); the low half
  // is kClosed while the caller changes the job.
  std::atomic<uint64_t> ticket_{0};
  std::atomic<int> inside_{0};      // helpers reading the current job
  std::atomic<int> unfinished_{0};  // tasks of the current job not yet returned
  std::atomic<const Task*> task_{nullptr};
  std::atomic<int> tasks_{0};
  uint32_t job_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> helpers_;
};

}  // namespace clip
