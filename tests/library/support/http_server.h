// A small HTTP/1.1 server for tests: 127.0.0.1 only, an ephemeral port, scripted routes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent: path and query
  std::string path;                            // without the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::vector<std::string> header_order;       // the names in the order sent, lower case
  std::string body;                            // Content-Length bytes after the head
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Waits this long before answering (cut short when the server stops).
  std::chrono::milliseconds delay{0};
  // Zero bytes sent after `body`, made while sending, so that a large body costs no memory.
  uint64_t zero_fill = 0;
  // The Content-Length sent in place of the true length (a body that claims more than it has).
  std::optional<uint64_t> claimed_length;
  // Sends the body in chunks with no Content-Length, as a stream of unknown length does.
  bool chunked = false;

  static HttpResponse ok(std::string content_type, std::string body);
  static HttpResponse redirect(std::string location, int status = 302);
  static HttpResponse status_only(int status);
};

// `response` told three ways, as "sized" (its true length), "claims-2gb" (a Content-Length of
// 2 GB) and "chunked" (no length at all).
std::vector<std::pair<std::string, HttpResponse>> length_variants(const HttpResponse& response);

// Serves each connection on a thread of its own, one request per connection.
// Unknown paths answer 404. Stops and joins everything when destroyed.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;

  // Answers requests for exactly this path (the query is not looked at).
  void route(std::string path, Handler handler);
  void route(std::string path, HttpResponse response);

  // Every request received so far, in arrival order.
  std::vector<HttpRequest> requests() const;
  size_t hits(std::string_view path) const;

 private:
  void accept_loop();
  void serve(int fd);
  HttpResponse answer(const HttpRequest& request);
  // Sleeps, returning early when the server stops.
  void pause(std::chrono::milliseconds delay);
  // Sends every byte; false when the client went away or the server stops.
  bool send_all(int fd, std::string_view bytes);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace test_support
