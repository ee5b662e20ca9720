// One-shot hand-overs from a short-lived thread to the main thread: the thread runs a blocking
// job and its value resolves a main-thread future; a job that ends without a value resolves it
// with nothing. Posting stops once the relay's owner is gone.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kit/app.h"
#include "kit/executor.h"
#include "ui/intel/intel_services.h"

namespace intel {

// The main thread's executor as the threads see it; cleared when the owner goes.
class ThreadRelay {
 public:
  ThreadRelay() = default;
  explicit ThreadRelay(kit::Executor& executor) : shared_(std::make_shared<Shared>()) {
    shared_->executor = &executor;
  }
  ThreadRelay(ThreadRelay&&) noexcept = default;
  ThreadRelay& operator=(ThreadRelay&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~ThreadRelay() { close(); }

  // Runs `job` through `start_thread`; its value resolves the returned future on the main thread.
  template <class T, class Job>
  kit::Future<std::optional<T>> run(const ProviderServices& services, Job job) const {
    kit::Promise<std::optional<T>> promise;
    auto future = promise.future();
    // Resolves the promise on the main thread with whatever was sent, once.
    struct Sender {
      std::shared_ptr<Shared> shared;
      kit::Promise<std::optional<T>> promise;
      std::optional<T> value;
      ~Sender() {
        if (!shared) return;
        std::lock_guard lock(shared->mutex);
        if (!shared->executor) return;
        shared->executor->post([promise = std::move(promise), value = std::move(value)]() mutable {
          promise.resolve(std::move(value));
        });
      }
    };
    auto sender = std::make_shared<Sender>();
    sender->shared = shared_;
    sender->promise = std::move(promise);
    services.start_thread([sender = std::move(sender), job = std::move(job)]() mutable {
      sender->value.emplace(job());
      sender.reset();
    });
    return future;
  }

 private:
  struct Shared {
    std::mutex mutex;
    kit::Executor* executor = nullptr;
  };
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->executor = nullptr;
  }
  std::shared_ptr<Shared> shared_;
};

}  // namespace intel
