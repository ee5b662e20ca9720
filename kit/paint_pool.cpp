#include "kit/paint_pool.h"

#include <exception>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace kit {

void paint_on_pool(const std::function<void()>& paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  std::exception_ptr error;
  pool->start([&] {
    try {
      paint();
    } catch (...) {
      error = std::current_exception();
    }
    done.release();
  });
  done.acquire();
  if (error) std::rethrow_exception(error);
}

}  // namespace kit
