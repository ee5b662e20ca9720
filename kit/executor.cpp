/*
 * Runs coroutines, queued functions and timers on the main thread through the one executor that
 * g_current points to. A posted function enters a locked queue and a drain runs the whole batch;
 * starting a task and resolving a future with waiters both go through that queue. A task's state
 * owns the coroutine frame, and a Task owns the state until detach hands it to the executor, which
 * lets go of it at the final suspension. Timers wait in a heap and are resolved from the Qt timer
 * on a real clock or from advance_clock on a virtual one.
 */
#include "kit/executor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace kit {
namespace {
Executor* g_current = nullptr;
}

namespace detail {

TaskState::~TaskState() {
  if (handle) handle.destroy();
}

void TaskState::resume() {
  if (!handle || finished || cancelled || running) return;
  // Holds the state through the call: the coroutine may drop its own Task or finish and be
  // forgotten, and the lines after resume still use members.
  auto self = shared_from_this();
  running = true;
  handle.resume();
  running = false;
  // A cancel that came while the coroutine ran could only set the flag, since a running frame
  // cannot be destroyed; its frame goes here, once it has suspended.
  if (cancelled && handle) {
    handle.destroy();
    handle = nullptr;
  }
}

void TaskState::cancel() {
  cancelled = true;
  if (!running && handle) {
    handle.destroy();
    handle = nullptr;
  }
}

void post_to_main(std::function<void()> f) {
  // With no current executor, f is dropped without running.
  if (g_current) g_current->post(std::move(f));
}

}  // namespace detail

Task Task::promise_type::get_return_object() {
  auto st = std::make_shared<detail::TaskState>();
  st->handle = std::coroutine_handle<promise_type>::from_promise(*this);
  // The promise lives in the frame that the state owns, so it keeps only a weak reference; a
  // strong one would be a cycle that never frees either.
  state = st;
  return Task(std::move(st));
}

void Task::promise_type::Finish::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  if (auto st = h.promise().state.lock()) {
    st->finished = true;
    if (g_current) g_current->forget(st.get());
  }
}

void Task::detach() {
  if (!state_) return;
  // A finished task has passed the suspension that calls forget, so nothing would take it out of
  // the set again.
  if (!state_->finished && g_current) g_current->keep(state_);
  state_.reset();
}

void Task::reset() {
  if (state_) {
    state_->cancel();
    state_.reset();
  }
}

Executor::Executor(Clock& clock) : clock_(&clock) {
  g_current = this;
  pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
  qt_timer_.setSingleShot(true);
  connect(&qt_timer_, &QTimer::timeout, this, [this] {
    fire_due_timers();
    arm_timer();
  });
}

Executor::~Executor() {
  // Jobs not yet started are dropped and running ones waited for, because each ends by posting
  // through this executor. The queue is cleared afterwards, so those last posts go with it.
  pool_.clear();
  pool_.waitForDone();
  qt_timer_.stop();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }
  // Frames of unfinished tasks go now, while the executor they may refer to still exists.
  auto detached = std::move(detached_);
  // Emptied through a local set, so a frame's destructor that reaches keep or forget does not
  // alter the set being cleared.
  detached.clear();
  while (!timers_.empty()) timers_.pop();
  if (g_current == this) g_current = nullptr;
}

Executor* Executor::current() {
  return g_current;
}

void Executor::post(std::function<void()> f) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(f));
    // One drain serves every post made before it runs: three posts in a row schedule a single
    // call.
    if (!drain_scheduled_) {
      drain_scheduled_ = true;
      schedule = true;
    }
  }
  if (schedule)
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

bool Executor::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch out lets the functions run without the mutex, so they may post; what they
    // post waits for the next drain.
    batch.swap(queue_);
    drain_scheduled_ = false;
  }
  for (auto& f : batch) f();
  return !batch.empty();
}

void Executor::start(const std::shared_ptr<detail::TaskState>& state) {
  std::weak_ptr<detail::TaskState> weak = state;
  post([weak] {
    if (auto s = weak.lock()) s->resume();
  });
}

void Executor::keep(std::shared_ptr<detail::TaskState> state) {
  detached_.insert(std::move(state));
}

void Executor::forget(detail::TaskState* state) {
  for (auto it = detached_.begin(); it != detached_.end(); ++it) {
    if (it->get() == state) {
      // The caller holds its own reference while the coroutine runs.
      detached_.erase(it);
      return;
    }
  }
}

Future<Unit> Executor::timer(Duration d) {
  Promise<Unit> p;
  // The sequence number makes timers with equal deadlines fire in the order they were made.
  timers_.push({clock_->now() + d, timer_seq_++, p});
  arm_timer();
  return p.future();
}

void Executor::set_clock(Clock& clock) {
  clock_ = &clock;
  arm_timer();
}

void Executor::fire_due_timers() {
  Instant now = clock_->now();
  while (!timers_.empty() && timers_.top().deadline <= now) {
    auto entry = timers_.top();
    timers_.pop();
    entry.promise.resolve(Unit{});
  }
}

void Executor::arm_timer() {
  if (clock_->is_virtual() || timers_.empty()) {
    qt_timer_.stop();
    return;
  }
  double ms = to_milliseconds(timers_.top().deadline - clock_->now());
  // Rounds up so as not to wake before the deadline: 1.2 ms left becomes 2, and a deadline already
  // past becomes 0.
  qt_timer_.start(std::max(0, static_cast<int>(std::ceil(ms))));
}

void Executor::run_until_idle() {
  auto* dispatcher = QAbstractEventDispatcher::instance();
  for (int round = 0; round < 10000; ++round) {
    bool did = drain();
    QCoreApplication::sendPostedEvents();
    if (dispatcher) did |= dispatcher->processEvents(QEventLoop::AllEvents);
    did |= drain();
    // A job still pending counts as work even if its result is not posted yet, or the loop could
    // end before it arrives.
    if (pending_background_ > 0) {
      pool_.waitForDone(5);
      did = true;
    }
    if (!did) {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
    }
  }
}

void Executor::advance_clock(Duration d) {
  auto* clock = dynamic_cast<VirtualClock*>(clock_);
  if (!clock) return;
  Instant target = clock->now() + d;
  run_until_idle();
  while (!timers_.empty() && timers_.top().deadline <= target) {
    // With the clock at 100, timers at 130 and 180 and d of 50, the clock stops at 130, fires,
    // then ends at 150. Timers added on the way are met too, as the top is read again each round;
    // max keeps an overdue one from turning the clock back.
    clock->set(std::max(clock->now(), timers_.top().deadline));
    fire_due_timers();
    run_until_idle();
  }
  clock->set(target);
  run_until_idle();
}

}  // namespace kit
