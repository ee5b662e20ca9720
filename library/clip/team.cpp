#include "library/clip/team.h"

#include <chrono>
#include <system_error>

namespace clip {

namespace {

constexpr uint64_t kTaskBits = 0xFFFFFFFFu;
constexpr uint64_t kClosed = kTaskBits;
// How long a helper keeps looking for the next step before it sleeps: far longer than the
// gaps between the steps of one embedding, far shorter than anything a person notices.
constexpr auto kSpinFor = std::chrono::microseconds(300);
// Spins between looks at the clock, and between offers of the core to other threads (on a
// busy machine a spinning thread may keep out the very one it waits for).
constexpr int kSpinsPerClockRead = 64;
constexpr int kSpinsPerYield = 256;

void relax(int spins) {
  if (spins % kSpinsPerYield == kSpinsPerYield - 1) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until `done` holds.
template <typename Done>
void spin_until(Done&& done) {
  for (int spins = 0; !done(); ++spins) relax(spins);
}

uint32_t job_of(uint64_t ticket) {
  return static_cast<uint32_t>(ticket >> 32);
}

}  // namespace

Team::Team(int threads) {
  for (int slot = 1; slot < threads; ++slot) {
    try {
      helpers_.emplace_back([this, slot] { help(slot); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give: the team is smaller
    }
  }
}

Team::~Team() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

void Team::take(uint32_t job, int slot) {
  const auto tasks = static_cast<uint64_t>(tasks_.load(std::memory_order_acquire));
  const Task* task = task_.load(std::memory_order_acquire);
  uint64_t ticket = ticket_.load(std::memory_order_acquire);
  while (job_of(ticket) == job && (ticket & kTaskBits) < tasks) {
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) continue;
    (*task)(static_cast<int>(ticket & kTaskBits), slot);
    unfinished_.fetch_sub(1, std::memory_order_release);
    ticket = ticket_.load(std::memory_order_acquire);
  }
}

void Team::run(int tasks, const Task& task) {
  if (tasks <= 0) return;
  if (helpers_.empty() || tasks == 1) {
    for (int i = 0; i < tasks; ++i) task(i, 0);
    return;
  }
  // No helper is inside the previous job (see the end), so its fields can change.
  task_.store(&task, std::memory_order_relaxed);
  tasks_.store(tasks, std::memory_order_relaxed);
  unfinished_.store(tasks, std::memory_order_relaxed);
  ++job_;
  ticket_.store(static_cast<uint64_t>(job_) << 32);
  if (sleepers_.load() > 0) {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }
  take(job_, 0);
  spin_until([&] { return unfinished_.load(std::memory_order_acquire) == 0; });
  // Closed, a late helper finds nothing to take; wait until none is still reading the job.
  ticket_.store((static_cast<uint64_t>(job_) << 32) | kClosed);
  spin_until([&] { return inside_.load() == 0; });
}

void Team::help(int slot) {
  uint32_t seen = 0;
  for (;;) {
    // Look for a new job, spinning a while, then sleeping.
    auto since = std::chrono::steady_clock::now();
    int spins = 0;
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    while (job_of(ticket) == seen || (ticket & kTaskBits) == kClosed) {
      if (stop_.load()) return;
      relax(spins);
      if (++spins % kSpinsPerClockRead == 0 &&
          std::chrono::steady_clock::now() - since > kSpinFor) {
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] {
          uint64_t now = ticket_.load();
          return stop_.load() || (job_of(now) != seen && (now & kTaskBits) != kClosed);
        });
        sleepers_.fetch_sub(1);
        since = std::chrono::steady_clock::now();
      }
      ticket = ticket_.load(std::memory_order_acquire);
    }
    const uint32_t job = job_of(ticket);
    inside_.fetch_add(1);
    // Inside counted, the job's fields stay as they are while it is still the current one.
    if (uint64_t now = ticket_.load(); job_of(now) == job && (now & kTaskBits) != kClosed)
      take(job, slot);
    inside_.fetch_sub(1);
    seen = job;
  }
}

}  // namespace clip
