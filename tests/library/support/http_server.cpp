/*
 * Accepts loopback connections on one thread and answers each on a worker thread: read the head
 * and body, record the request, look up its route, wait out the delay, then send. The routes, the
 * recorded requests and the worker list are shared under one mutex, while the stop flag is atomic
 * so that the socket loops can test it without locking. Socket waits are short polls, so a silent
 * client cannot hold up the destructor for long. The destructor sets the flag, wakes delayed
 * answers, and joins the acceptor before the workers.
 */
#include "library/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace test_support {

namespace {

// The longest a socket loop waits before it looks at the stop flag again.
constexpr int kPollMs = 50;
// The block in which a zero fill is sent.
constexpr size_t kFillBlock = 1 << 20;

// Codes not listed, such as the 206 and 416 of a range answer, go out with the word "Status";
// clients act on the number.
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Takes the head without its closing blank line. "GET /a?x=1 HTTP/1.1" gives the method GET, the
// target "/a?x=1" and the path "/a".
HttpRequest parse_request(const std::string& head) {
  HttpRequest request;
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t sp1 = first.find(' ');
  size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  request.path = request.target.substr(0, request.target.find('?'));
  size_t pos = line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    // The last header line has no line break after it, because the caller cut the head there.
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t value = line.find_first_not_of(' ', colon + 1);
      // A repeated header keeps its last value here, while header_order lists it each time it was
      // sent.
      request.headers[lower(line.substr(0, colon))] =
          value == std::string::npos ? "" : line.substr(value);
      request.header_order.push_back(lower(line.substr(0, colon)));
    }
    pos = end + 2;
  }
  return request;
}

}  // namespace

HttpResponse HttpResponse::ok(std::string content_type, std::string body) {
  HttpResponse r;
  r.headers.emplace_back("Content-Type", std::move(content_type));
  r.body = std::move(body);
  return r;
}

HttpResponse HttpResponse::redirect(std::string location, int status) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

HttpResponse HttpResponse::status_only(int status) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain");
  r.body = reason(status);
  return r;
}

std::vector<std::pair<std::string, HttpResponse>> length_variants(const HttpResponse& response) {
  HttpResponse claims_2gb = response;
  // Only the announced length changes. The connection closes after the real body, so the client
  // sees it end early.
  claims_2gb.claimed_length = 2'147'483'648;
  HttpResponse chunked = response;
  chunked.chunked = true;
  return {{"sized", response}, {"claims-2gb", claims_2gb}, {"chunked", chunked}};
}

HttpServer::HttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("bind 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket is listening and the port is known.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    // The flag is set under the mutex so that pause cannot check it, miss the notification and
    // then sleep out its whole delay.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  // Once the acceptor has ended, no further worker can join the list that is taken below.
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out and joined without the lock, since a worker still needs it to
    // record its request or find its route.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpServer::route(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = std::move(handler);
}

void HttpServer::route(std::string path, HttpResponse response) {
  // The handler owns a copy of the response and returns a fresh copy for each request.
  route(std::move(path), [response](const HttpRequest&) { return response; });
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpServer::hits(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return std::count_if(requests_.begin(), requests_.end(),
                       [&](const HttpRequest& r) { return r.path == path; });
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The lock protects the list while it grows. Finished threads stay in it until the destructor
    // joins them.
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void HttpServer::serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // A head that passes 64 KiB without a blank line ends the connection unanswered.
    if (stopping_ || head.size() > 65536) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  const size_t head_end = head.find("\r\n\r\n");
  HttpRequest request = parse_request(head.substr(0, head_end));
  if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
    const size_t wanted = std::stoul(length->second);
    // The read that completed the head may already hold the start of the body.
    std::string body = head.substr(head_end + 4);
    while (body.size() < wanted && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, kPollMs) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, static_cast<size_t>(n));
    }
    // If the client closes early, the body is kept as short as it came; bytes beyond the announced
    // length are dropped.
    request.body = body.substr(0, wanted);
  }
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler and the delay, so a test can see a request whose answer is still
    // held back.
    requests_.push_back(request);
  }
  HttpResponse response = answer(request);
  pause(response.delay);
  if (stopping_) return;

  std::string head_out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head_out += name + ": " + value + "\r\n";
  const uint64_t length = response.body.size() + response.zero_fill;
  if (response.chunked) {
    head_out += "Transfer-Encoding: chunked\r\n";
  } else {
    head_out += "Content-Length: " + std::to_string(response.claimed_length.value_or(length)) +
                "\r\n";
  }
  head_out += "Connection: close\r\n\r\n";
  if (!send_all(fd, head_out)) return;
  auto send_piece = [&](std::string_view piece) {
    // An empty piece must be skipped, because a chunk of size zero marks the end of a chunked
    // body.
    if (piece.empty()) return true;
    if (!response.chunked) return send_all(fd, piece);
    char size[32];
    // A chunk's size is written in hexadecimal: a full fill block of 1048576 bytes is announced as
    // "100000".
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return send_all(fd, size) && send_all(fd, piece) && send_all(fd, "\r\n");
  };
  if (!send_piece(response.body)) return;
  const std::string zeros(kFillBlock, '\0');
  for (uint64_t left = response.zero_fill; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    if (!send_piece(std::string_view(zeros).substr(0, n))) return;
    left -= n;
  }
  // The zero-size chunk tells the client that the body is complete.
  if (response.chunked) send_all(fd, "0\r\n\r\n");
}

bool HttpServer::send_all(int fd, std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (stopping_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // by default end the test process. A send may also take only part of the bytes, hence the
    // loop.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;  // the client went away, for example after reading enough
    sent += static_cast<size_t>(n);
  }
  return true;
}

HttpResponse HttpServer::answer(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(request.path);
    // The handler is copied and then run outside the lock, so a slow one does not block other
    // requests and one that calls route or requests does not deadlock.
    if (it != routes_.end()) handler = it->second;
  }
  return handler ? handler(request) : HttpResponse::status_only(404);
}

void HttpServer::pause(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return;
  std::unique_lock lock(mutex_);
  stop_cv_.wait_for(lock, delay, [this] { return stopping_.load(); });
}

}  // namespace test_support
