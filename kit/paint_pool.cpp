#include "kit/paint_pool.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <QThread>
#include <QThreadPool>

namespace kit {

namespace {

// One thread of the global pool that paints every frame, so that frames find the same thread's
// caches (fonts, glyphs, the processor's) warm. It waits for frames until stopped.
class PaintingThread {
 public:
  // Never destroyed: a process that ends without its App (std::exit) must not tear the lock and
  // the conditions down under the waiting thread.
  static PaintingThread& instance() {
    static PaintingThread* painter = new PaintingThread;
    return *painter;
  }

  // False when no pool thread could be had (the caller paints in place).
  bool run(const std::function<void()>& paint) {
    std::unique_lock lock(mutex_);
    if (!running_ && !start(lock)) return false;
    job_ = &paint;
    error_ = nullptr;
    wake_.notify_one();
    finished_.wait(lock, [&] { return job_ == nullptr; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return true;
  }

  void stop() {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    stopping_ = true;
    wake_.notify_one();
    finished_.wait(lock, [&] { return !running_; });
    stopping_ = false;
    if (QThreadPool* pool = QThreadPool::globalInstance())
      pool->setMaxThreadCount(pool->maxThreadCount() - 1);
  }

 private:
  // The pool grows by the thread kept (and shrinks again when it ends), leaving painting
  // elsewhere as many threads for its fills as before.
  bool start(std::unique_lock<std::mutex>& lock) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return false;
    running_ = true;
    lock.unlock();
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    pool->start([this] { loop(); });
    lock.lock();
    return true;
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return job_ != nullptr || stopping_; });
      if (job_ == nullptr) break;  // stopping, no frame waiting
      const std::function<void()>* job = job_;
      lock.unlock();
      std::exception_ptr error;
      try {
        (*job)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      job_ = nullptr;
      finished_.notify_all();
    }
    running_ = false;
    finished_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void()>* job_ = nullptr;
  std::exception_ptr error_;
  bool running_ = false;
  bool stopping_ = false;
};

}  // namespace

void paint_on_pool(const std::function<void()>& paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->contains(QThread::currentThread()) || !PaintingThread::instance().run(paint)) {
    paint();
  }
}

void stop_painting_thread() { PaintingThread::instance().stop(); }

}  // namespace kit
