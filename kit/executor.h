// Executors: main-thread futures and coroutine tasks, a background thread pool whose jobs hand a
// plain value to the main thread, and one-shot timers on the application's clock.
#pragma once

#include <atomic>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include "kit/clock.h"

namespace kit {

// The value of a future that carries none.
struct Unit {
  bool operator==(const Unit&) const = default;
};

class Task;
class Executor;

namespace detail {

template <class T>
struct FutureState {
  std::optional<T> value;
  std::vector<std::function<void(const T&)>> waiters;
};

struct TaskState : std::enable_shared_from_this<TaskState> {
  std::coroutine_handle<> handle;
  std::shared_ptr<void> callable;  // the coroutine lambda, whose captures the frame refers to
  bool running = false;
  bool finished = false;
  bool cancelled = false;

  ~TaskState();
  void resume();
  void cancel();
};

// Schedules a function on the main thread through the current executor.
void post_to_main(std::function<void()> f);

}  // namespace detail

// A value that becomes ready later on the main thread. Await it in a Task with `co_await`, or
// pass a continuation to `then`.
template <class T>
class Future {
 public:
  Future() = default;
  explicit Future(std::shared_ptr<detail::FutureState<T>> st) : st_(std::move(st)) {}

  bool valid() const { return st_ != nullptr; }
  bool ready() const { return st_ && st_->value.has_value(); }
  const T& get() const { return *st_->value; }

  // Runs f with the value on the main thread once it is ready (later, never during this call).
  void then(std::function<void(const T&)> f) const {
    if (!st_) return;
    if (st_->value) {
      detail::post_to_main([st = st_, f = std::move(f)] { f(*st->value); });
    } else {
      st_->waiters.push_back(std::move(f));
    }
  }

  bool await_ready() const { return ready(); }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h);
  T await_resume() { return *st_->value; }

 private:
  std::shared_ptr<detail::FutureState<T>> st_;
};

// The writing end of a future; resolve it on the main thread.
template <class T>
class Promise {
 public:
  Promise() : st_(std::make_shared<detail::FutureState<T>>()) {}
  Future<T> future() const { return Future<T>(st_); }
  bool resolved() const { return st_->value.has_value(); }
  // Sets the value once; the waiters run from the main-thread queue.
  void resolve(T v) const {
    if (st_->value) return;
    st_->value = std::move(v);
    if (st_->waiters.empty()) return;
    auto ws = std::move(st_->waiters);
    st_->waiters.clear();
    detail::post_to_main([st = st_, ws = std::move(ws)] {
      for (auto& w : ws) w(*st->value);
    });
  }

 private:
  std::shared_ptr<detail::FutureState<T>> st_;
};

template <class T>
Future<T> ready_future(T v) {
  Promise<T> p;
  p.resolve(std::move(v));
  return p.future();
}

// A coroutine on the main thread. Dropping an owned task cancels it at its next suspension;
// `detach` lets it run to its end. Tasks re-enter views through weak handles.
class [[nodiscard]] Task {
 public:
  struct promise_type {
    std::weak_ptr<detail::TaskState> state;

    Task get_return_object();
    struct Finish {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    Finish final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Task() = default;
  Task(Task&& o) noexcept : state_(std::move(o.state_)) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  // Lets the task run to its end without an owner.
  void detach();
  bool finished() const { return !state_ || state_->finished; }
  // Cancels the task.
  void reset();

 private:
  friend class Executor;
  explicit Task(std::shared_ptr<detail::TaskState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::TaskState> state_;
};

template <class T>
template <class P>
void Future<T>::await_suspend(std::coroutine_handle<P> h) {
  std::weak_ptr<detail::TaskState> task = h.promise().state;
  st_->waiters.push_back([task](const T&) {
    if (auto t = task.lock()) t->resume();
  });
}

// Runs main-thread work, background jobs and timers for the application.
class Executor : public QObject {
 public:
  explicit Executor(Clock& clock);
  ~Executor() override;

  static Executor* current();

  // Queues f to run on the main thread; safe to call from any thread.
  void post(std::function<void()> f);

  // Starts a coroutine made by f (called with the given arguments). The callable is kept for as
  // long as the task lives, so a coroutine lambda may use its captures.
  template <class F, class... Args>
  Task spawn(F f, Args&&... args) {
    auto holder = std::make_shared<F>(std::move(f));
    Task t = std::invoke(*holder, std::forward<Args>(args)...);
    t.state_->callable = holder;
    start(t.state_);
    return t;
  }

  // Runs job on the background pool; its result is ready on the main thread.
  template <class F>
  auto background(F job) -> Future<
      std::conditional_t<std::is_void_v<std::invoke_result_t<F>>, Unit, std::invoke_result_t<F>>> {
    using R = std::invoke_result_t<F>;
    using V = std::conditional_t<std::is_void_v<R>, Unit, R>;
    Promise<V> promise;
    ++pending_background_;
    // The job and its captures end on the pool's thread before the value is handed over, and the
    // pool keeps no part of the promise: the main thread never shares what a finished job held.
    pool_.start([this, promise, job = std::optional<F>(std::move(job))]() mutable {
      std::optional<V> value;
      if constexpr (std::is_void_v<R>) {
        (*job)();
        value = Unit{};
      } else {
        value = (*job)();
      }
      job.reset();
      post([this, promise = std::move(promise), value = std::move(value)]() mutable {
        --pending_background_;
        promise.resolve(std::move(*value));
      });
    });
    return promise.future();
  }

  // A future that is ready after d on the clock.
  Future<Unit> timer(Duration d);
  Instant now() const { return clock_->now(); }
  Clock& clock() { return *clock_; }
  void set_clock(Clock& clock);

  // Tests: runs queued work and finished background jobs until nothing is left.
  void run_until_idle();
  // Tests on virtual time: moves the clock forward, firing due timers in order.
  void advance_clock(Duration d);

 private:
  friend class Task;
  struct TimerEntry {
    Instant deadline;
    uint64_t seq;
    Promise<Unit> promise;
    bool operator>(const TimerEntry& o) const {
      return deadline != o.deadline ? deadline > o.deadline : seq > o.seq;
    }
  };

  void start(const std::shared_ptr<detail::TaskState>& state);
  void keep(std::shared_ptr<detail::TaskState> state);
  void forget(detail::TaskState* state);
  bool drain();
  void fire_due_timers();
  void arm_timer();

  Clock* clock_;
  QThreadPool pool_;
  std::atomic<int> pending_background_{0};
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
  std::set<std::shared_ptr<detail::TaskState>> detached_;
  std::priority_queue<TimerEntry, std::vector<TimerEntry>, std::greater<>> timers_;
  uint64_t timer_seq_ = 0;
  QTimer qt_timer_;
};

}  // namespace kit
