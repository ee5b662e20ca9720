// An unbounded channel whose two ends live on the main thread: a sender queues values, the
// receiver awaits them one by one as kit futures (a loop in a foreground task). Both ends share
// the queue; values are moved through it.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "kit/executor.h"

namespace channel {

template <class T>
struct State {
  std::deque<T> queued;
  std::optional<kit::Promise<std::optional<T>>> waiting;
  bool closed = false;
};

// The receiving end of an unbounded main-thread channel.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<State<T>> state) : state_(std::move(state)) {}
  // The next value; nothing once the channel is closed and drained.
  kit::Future<std::optional<T>> recv() {
    kit::Promise<std::optional<T>> promise;
    auto future = promise.future();
    if (!state_->queued.empty()) {
      promise.resolve(std::move(state_->queued.front()));
      state_->queued.pop_front();
    } else if (state_->closed) {
      promise.resolve(std::nullopt);
    } else {
      state_->waiting = std::move(promise);
    }
    return future;
  }

 private:
  std::shared_ptr<State<T>> state_;
};

// The sending end; send and close on the main thread.
template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<State<T>> state) : state_(std::move(state)) {}
  void send(T value) {
    if (state_->closed) return;
    if (state_->waiting) {
      auto promise = std::move(*state_->waiting);
      state_->waiting.reset();
      promise.resolve(std::optional<T>(std::move(value)));
    } else {
      state_->queued.push_back(std::move(value));
    }
  }
  void close() {
    state_->closed = true;
    if (state_->waiting) {
      auto promise = std::move(*state_->waiting);
      state_->waiting.reset();
      promise.resolve(std::nullopt);
    }
  }

 private:
  std::shared_ptr<State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto state = std::make_shared<State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace channel
