/*
 * Runs an embedding model on a thread of its own and feeds it through a queue guarded by a mutex.
 * A call packs its input and a one-shot answer into a request and pushes it; the thread pops from
 * the front, runs the model without holding the lock and sends the result back. An answer
 * destroyed unsent reports that the thread stopped, so dropping a request is how the queue refuses
 * it. The handle and the thread share the queue, and closing it tells the thread to end.
 */
#include "library/clip/worker.h"

#include <pthread.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <system_error>
#include <thread>
#include <utility>

#include "library/clip/clip.h"
#include "library/clip/tokenizer.h"

namespace intel::worker {

namespace {

constexpr const char* kThreadStopped = "the model thread stopped";

// A request's answer, sent once; a request dropped unanswered answers that the thread stopped.
class Answer {
 public:
  explicit Answer(ClipWorker::Done done) : done_(std::move(done)) {}
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
  // otherwise both objects could answer.
  Answer(Answer&& other) noexcept : done_(std::exchange(other.done_, nullptr)) {}
  Answer& operator=(Answer&&) = delete;
  ~Answer() {
    if (done_) done_(util::Error(kThreadStopped));
  }
  // Empties done_ before calling it, so the destructor does not answer again. A second send would
  // call an empty function, which throws.
  void send(util::Result<Embedding> result) { std::exchange(done_, nullptr)(std::move(result)); }

 private:
  ClipWorker::Done done_;
};

struct Request {
  enum class Kind { Text, Image };
  Kind kind;
  std::string input;
  Answer reply;
};

// An answer that resolves a `Reply`.
std::pair<Answer, Reply<Embedding>> promised() {
  // std::function needs a copyable target and a promise can only be moved, so the callback holds
  // it through a shared pointer.
  auto promise = std::make_shared<std::promise<util::Result<Embedding>>>();
  Reply<Embedding> reply(promise->get_future());
  Answer answer([promise](util::Result<Embedding> result) { promise->set_value(std::move(result)); });
  return {std::move(answer), std::move(reply)};
}

class SteadyClock final : public IdleClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  TimePoint deadline) override {
    cv.wait_until(lock, deadline);
  }
};

// The real model: tokeniser, framing and the encoders of clip/clip.h.
class ClipModel final : public Model {
 public:
  explicit ClipModel(clip::Clip clip) : clip_(std::move(clip)) {}

  util::Result<Embedding> embed_query(const std::string& text) override {
    auto ids = clip_tokenizer::frame(clip_.tokenizer().encode(text));
    return clip_.embed_text(ids);
  }
  util::Result<Embedding> embed_image(const std::string& path) override {
    return clip_.embed_image(path);
  }
  void unload() override { clip_.unload(); }

 private:
  clip::Clip clip_;
};

util::Result<std::unique_ptr<Model>> open_clip(const std::filesystem::path& folder) {
  VL_ASSIGN_OR_RETURN(clip::Clip clip, clip::Clip::load(folder));
  return std::unique_ptr<Model>(std::make_unique<ClipModel>(std::move(clip)));
}

}  // namespace

struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Request> requests;
  bool closed = false;   // the handle is going: nothing is queued any more, end
  bool stopped = false;  // the thread has ended: requests are dropped unanswered

  void push(Request request) {
    std::lock_guard lock(mutex);
    // A request that is not queued drops its reply sender: the caller reads that as
    // "the model thread stopped".
    if (stopped || closed) return;
    requests.push_back(std::move(request));
    cv.notify_one();
  }

  void stop() {
    // Declared before the lock and so destroyed after its release: the callbacks of dropped
    // requests do not run under the mutex.
    std::deque<Request> dropped;
    std::lock_guard lock(mutex);
    stopped = true;
    dropped.swap(requests);
  }
};

namespace {

struct ThreadState {
  std::filesystem::path folder;
  std::shared_ptr<Queue> queue;
  std::promise<util::Status> ready;
  Options options;
};

// Waits for the next request until the idle deadline; nothing when the time ran out or
// when the queue is closed and empty (`closed` tells which).
std::optional<Request> next_request(Queue& queue, IdleClock& clock, std::chrono::nanoseconds idle,
                                    bool& closed) {
  std::unique_lock lock(queue.mutex);
  // The idle time counts from this call, after the previous request was served, and early wake-ups
  // do not extend it.
  const auto deadline = clock.now() + idle;
  // Looks at the queue before the clock, so a request that arrives just as the deadline passes is
  // still served.
  while (queue.requests.empty() && !queue.closed) {
    if (clock.now() >= deadline) break;
    clock.wait_until(queue.cv, lock, deadline);
  }
  closed = queue.closed;
  if (queue.requests.empty()) return std::nullopt;
  Request request = std::move(queue.requests.front());
  queue.requests.pop_front();
  return request;
}

void serve(ThreadState state) {
  const auto started = std::chrono::steady_clock::now();
  auto opened = state.options.open(state.folder);
  spdlog::info("search by meaning: models loaded in {}",
               format_duration(std::chrono::steady_clock::now() - started));
  if (!opened.ok()) {
    // The queue stops before the outcome is announced, so a caller that has seen the error cannot
    // queue a request nobody will take.
    state.queue->stop();
    state.ready.set_value(std::move(opened).error());
    return;
  }
  state.ready.set_value(util::ok_status());
  std::unique_ptr<Model> model = std::move(*opened);
  IdleClock& clock = *state.options.clock;

  for (;;) {
    bool closed = false;
    auto request = next_request(*state.queue, clock, state.options.idle, closed);
    if (!request) {
      if (closed) break;
      // The thread waits again after a timeout, so unload is repeated for every further idle
      // period and must accept that; the model object stays for the next request.
      model->unload();
      continue;
    }
    auto result = request->kind == Request::Kind::Text ? model->embed_query(request->input)
                                                       : model->embed_image(request->input);
    // The callback may destroy the ClipWorker on this very thread; the queue survives because
    // state shares it, and the next pass finds it closed.
    request->reply.send(std::move(result));
  }
  model->unload();
  model.reset();
  state.queue->stop();
}

}  // namespace

ClipWorker::ClipWorker(std::shared_ptr<Queue> queue, std::thread thread)
    : queue_(std::move(queue)), thread_(std::move(thread)) {}
ClipWorker::ClipWorker(ClipWorker&&) noexcept = default;

ClipWorker& ClipWorker::operator=(ClipWorker&& other) noexcept {
  if (this != &other) {
    // Takes over the current queue and thread, since assigning to a joinable std::thread
    // terminates the program. It is destroyed at the end of this block, after the new members are
    // in place, and waits there for the old thread.
    ClipWorker gone(std::move(*this));
    queue_ = std::move(other.queue_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

ClipWorker::~ClipWorker() {
  if (!queue_) return;
  {
    std::deque<Request> dropped;  // answered outside the lock
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->requests);
    queue_->cv.notify_all();
  }
  if (!thread_.joinable()) return;
  // An answer's receiver that drops the last handle on the clip thread cannot wait for it: the
  // thread ends once that answer is handed on.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

util::Result<ClipWorker::Started> ClipWorker::start(const std::filesystem::path& folder,
                                                    Options options) {
  if (!options.clock) options.clock = std::make_shared<SteadyClock>();
  if (!options.open) options.open = open_clip;
  auto queue = std::make_shared<Queue>();
  ThreadState state{folder, queue, {}, std::move(options)};
  // Must come before state is moved into the thread.
  std::future<util::Status> ready = state.ready.get_future();
  std::thread thread;
  try {
    thread = std::thread([state = std::move(state)]() mutable {
      pthread_setname_np(pthread_self(), "clip");
      serve(std::move(state));
    });
  } catch (const std::system_error& e) {
    return util::Error(e.what());
  }
  return Started{ClipWorker(std::move(queue), std::move(thread)), Reply<void>(std::move(ready))};
}

Reply<Embedding> ClipWorker::text(std::string query) {
  auto [answer, reply] = promised();
  // A moved-from handle has no queue: the answer then dies unsent on return and the reply reads as
  // stopped.
  if (queue_) queue_->push(Request{Request::Kind::Text, std::move(query), std::move(answer)});
  // A structured binding is not moved implicitly on return, and the reply's future cannot be
  // copied.
  return std::move(reply);
}

Reply<Embedding> ClipWorker::image(std::string path) {
  auto [answer, reply] = promised();
  if (queue_) queue_->push(Request{Request::Kind::Image, std::move(path), std::move(answer)});
  return std::move(reply);
}

void ClipWorker::image(std::string path, Done done) {
  Answer answer(std::move(done));
  if (queue_) queue_->push(Request{Request::Kind::Image, std::move(path), std::move(answer)});
}

std::string format_duration(std::chrono::nanoseconds duration) {
  struct Unit {
    int64_t ns;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {
      {1'000'000'000, "s"}, {1'000'000, "ms"}, {1'000, "µs"}, {1, "ns"}};
  int64_t ns = std::max<int64_t>(0, duration.count());
  for (const Unit& unit : kUnits) {
    // Takes the first unit that fits at least once; nanoseconds accept whatever is left, so 0
    // gives 0ns.
    if (ns < unit.ns && unit.ns != 1) continue;
    std::string text = std::to_string(ns / unit.ns);
    int64_t rest = ns % unit.ns;
    if (rest != 0) {
      std::string digits = std::to_string(rest);
      // Leading zeros of the fraction, then the digits without trailing zeros.
      int places = 0;
      for (int64_t u = unit.ns; u > 1; u /= 10) ++places;
      // 1,050,000 ns is 1 ms with a rest of 50000; six places pad it to 050000, and trimming
      // leaves 1.05ms.
      digits.insert(0, static_cast<size_t>(places) - digits.size(), '0');
      while (digits.back() == '0') digits.pop_back();
      text += "." + digits;
    }
    return text + unit.suffix;
  }
  return "0ns";
}

}  // namespace intel::worker
